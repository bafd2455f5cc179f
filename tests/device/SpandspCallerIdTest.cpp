// An independent encoder: caller-ID messages built, checksummed and sent as FSK by spandsp, taken
// off the line signal again with spandsp's demodulator, and handed to our decoder in the
// telephone's report.
#include "DeviceFixture.h"

extern "C" {
#include <spandsp.h>
}

using namespace devtest;

namespace {

struct Collected {
    std::vector<std::uint8_t> bytes;
};

void PutByte(void* user, int byte)
{
    if (byte >= 0)
        static_cast<Collected*>(user)->bytes.push_back(static_cast<std::uint8_t>(byte));
}

void AddField(adsi_tx_state_t* tx, std::uint8_t* msg, int* len, std::uint8_t type, const std::string& value)
{
    *len = adsi_add_field(tx, msg, *len, type, reinterpret_cast<const std::uint8_t*>(value.data()), static_cast<int>(value.size()));
}

// The MDMF message as it travels on the line, checksum included; empty when none was found.
std::vector<std::uint8_t> SpandspMessage(const std::string& dateTime, const std::string& number, char reason, const std::string& name)
{
    adsi_tx_state_t* tx = adsi_tx_init(nullptr, ADSI_STANDARD_CLIP);
    std::uint8_t msg[256];
    int len = adsi_add_field(tx, msg, -1, CLIP_MDMF_CALLERID, nullptr, 0);
    AddField(tx, msg, &len, CLIP_DATETIME, dateTime);
    if (reason)
        AddField(tx, msg, &len, CLIP_ABSENCE1, std::string(1, reason));
    else
        AddField(tx, msg, &len, CLIP_CALLER_NUMBER, number);
    if (!name.empty())
        AddField(tx, msg, &len, CLIP_CALLER_NAME, name);
    adsi_tx_put_message(tx, msg, len);

    Collected got;
    async_rx_state_t* async = async_rx_init(nullptr, 8, ASYNC_PARITY_NONE, 1, false, PutByte, &got);
    fsk_rx_state_t* rx = fsk_rx_init(nullptr, &preset_fsk_specs[FSK_V23CH1], FSK_FRAME_MODE_ASYNC, async_rx_put_bit, async);
    int16_t amp[160];
    for (int block = 0; block < 400; ++block) {
        const int n = adsi_tx(tx, amp, 160);
        if (n <= 0)
            break;
        fsk_rx(rx, amp, n);
    }
    std::memset(amp, 0, sizeof amp);
    for (int i = 0; i < 10; ++i)
        fsk_rx(rx, amp, 160);
    fsk_rx_free(rx);
    async_rx_free(async);
    adsi_tx_free(tx);

    // The message begins with its type after the channel seizure and marks.
    const auto& b = got.bytes;
    for (std::size_t i = 0; i + 2 < b.size(); ++i) {
        if (b[i] != CLIP_MDMF_CALLERID)
            continue;
        const std::size_t total = static_cast<std::size_t>(b[i + 1]) + 3;
        if (i + total <= b.size())
            return std::vector<std::uint8_t>(b.begin() + static_cast<std::ptrdiff_t>(i), b.begin() + static_cast<std::ptrdiff_t>(i + total));
    }
    return {};
}

}   // namespace

class SpandspCallerIdTest : public DeviceTest {};

// WHEN MDMF caller IDs built by spandsp arrive in the telephone's FSK report THEN we decode the
// same number, name, date-time and reason, and agree on the checksum.
TEST_F(SpandspCallerIdTest, IndependentEncoderAgrees)
{
    struct Row {
        std::string dateTime, number;
        char reason;
        std::string name;
        QString expectedNumber;
    };
    const std::vector<Row> rows = {
        {"12181530", "0212345678", 0, "HONG GILDONG", "0212345678"},
        {"01010000", "01099998888", 0, "", "01099998888"},
        {"07041200", "", 'O', "", QString::fromUtf8("발신번호수집불가")},
        {"11301745", "", 'P', "PRIVATE", QString::fromUtf8("발신정보표시방지")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.dateTime);
        const auto message = SpandspMessage(row.dateTime, row.number, row.reason, row.name);
        ASSERT_FALSE(message.empty()) << "spandsp's signal carried no message";
        EXPECT_TRUE(cid::VerifyChecksum(message.data(), message.size()));
        {
            std::lock_guard<std::mutex> g(window.lock);
            window.callers.clear();
        }
        report.m_strName = QString();
        QByteArray payload("T1#");
        payload.append(reinterpret_cast<const char*>(message.data()), static_cast<qsizetype>(message.size()));
        Deliver(CB_CALLERID_FSK_REPORT, payload);
        const auto shown = window.read(&FakeMainWindow::callers);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].dateTime, QString::fromStdString(row.dateTime));
        EXPECT_EQ(shown[0].number, row.expectedNumber);
        EXPECT_EQ(shown[0].name, QString::fromStdString(row.name));
    }
}
