-- Runs the WirePlumber rule as WirePlumber 0.4 does (it appends to alsa_monitor.rules) and checks
-- that it disables the telephone's cards and nothing else.
alsa_monitor = { rules = { { matches = {}, apply_properties = {} } } }
dofile(arg[1])
assert(#alsa_monitor.rules == 2, "the rule was not appended")
local rule = alsa_monitor.rules[2]
assert(rule.apply_properties["device.disabled"] == true, "the card is not disabled")

-- WirePlumber's "matches" is a glob; translate it for this check.
local function glob(pattern, value)
  local lua = "^" .. pattern:gsub("[%^%$%(%)%%%.%[%]%+%-]", "%%%0"):gsub("%*", ".*"):gsub("%?", ".") .. "$"
  return value:match(lua) ~= nil
end
local function applies(props)
  for _, alternative in ipairs(rule.matches) do
    local all = true
    for _, c in ipairs(alternative) do
      local value = props[c[1]]
      local ok = value ~= nil and ((c[2] == "equals" and value == c[3]) or (c[2] == "matches" and glob(c[3], value)))
      all = all and ok
    end
    if all then return true end
  end
  return false
end

local cases = {
  { { ["device.product.name"] = "Drav USB Velmora Audio" }, true },
  { { ["device.product.name"] = "Drav USB Velmora KD Audio" }, true },
  { { ["alsa.card_name"] = "Lumio Tel USB Audio" }, true },
  { { ["device.product.name"] = "USB Audio Device" }, false },   -- any headset is called that
  { { ["device.product.name"] = "Built-in Audio" }, false },
}
for i, c in ipairs(cases) do
  assert(applies(c[1]) == c[2], "case " .. i)
end
print("ok")
