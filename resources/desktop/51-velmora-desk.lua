-- Velmora Desk opens the telephone's sound card itself: the sound server leaves it alone, so it
-- never becomes the default output and no desktop sound goes down the telephone line.
table.insert(alsa_monitor.rules, {
  matches = {
    { { "device.product.name", "matches", "Drav USB Velmora*" } },
    { { "device.product.name", "equals", "Lumio Tel USB Audio" } },
    { { "alsa.card_name", "matches", "Drav USB Velmora*" } },
    { { "alsa.card_name", "equals", "Lumio Tel USB Audio" } },
  },
  apply_properties = {
    ["device.disabled"] = true,
  },
})
