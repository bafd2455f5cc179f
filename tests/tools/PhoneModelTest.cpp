// The simulated telephone's device model and its command language, in-process.
#include "device/CallerIdDecoder.h"
#include "device/ReportRecord.h"
#include "phonesim/PhoneModel.h"
#include "phonesim/Script.h"

#include <gtest/gtest.h>

using phonesim::Bytes;

namespace {

struct Recorder {
    std::vector<Bytes> records;
    std::vector<unsigned> sleeps;
    std::vector<std::string> log;
    void attach(phonesim::PhoneModel& m)
    {
        m.setReportSink([this](const Bytes& r) { records.push_back(r); });
        m.setLogSink([this](const std::string& l) { log.push_back(l); });
        m.setTimeSource([] { return std::string("09:00:00.000"); });
    }
    std::string letters() const   // the command reports' letters, in order
    {
        std::string s;
        for (const Bytes& r : records)
            if (r[0] == phonesim::EvCommand)
                s.append(r.begin() + 2, r.end());
        return s;
    }
};

}   // namespace

// WHEN the host sends frames THEN switches are echoed and kept, "?" is answered with a query
// report the host's reader understands, dials and gains are recorded, bad frames are logged.
TEST(PhoneModelTest, AnswersFramesLikeTheTelephone)
{
    phonesim::PhoneModel model("VLMR0503");
    Recorder rec;
    rec.attach(model);
    model.onConnected();
    ASSERT_EQ(rec.records.size(), 1u);
    EXPECT_EQ(rec.records[0], (Bytes{phonesim::EvVersion, 9, 'V', 'L', 'M', 'R', '0', '5', '0', '3', 0}));

    const std::vector<Bytes> frames = {{1, 1, 'P'}, {1, 1, 'I'}, {1, 1, 'f'}, {3, 1, 80}, {2, 5, 'O', '0', '1', '2', '3'}, {1, 1, '?'}, {1, 2, 'P'}};
    for (const Bytes& f : frames)
        model.onCommandFrame(f.data(), f.size());
    EXPECT_EQ(rec.letters(), "PI") << "switch letters are echoed, the flash is not";
    EXPECT_EQ(model.received(), (std::vector<std::string>{"L:P", "L:I", "L:f", "G:80", "D:O0123", "L:?", "X:01 02 50"}));
    EXPECT_EQ(rec.log.back(), "09:00:00.000 RX malformed [01 02 50]");

    const Bytes& query = rec.records.back();
    ASSERT_EQ(query[0], phonesim::EvQuery);
    report::Query q;
    ASSERT_TRUE(report::ReadQuery(query.data() + 2, query[1], true, 0, &q));
    EXPECT_EQ(q.statusText, "PrbsmhnItkqu");
    EXPECT_EQ(q.gain, 80);
    EXPECT_EQ(q.deviceLetters, "*D");
    EXPECT_EQ(q.country, "82");
}

// WHEN a script rings with a caller ID THEN rings follow the cadence, the FSK caller ID comes
// after the first ring in parts that decode to one message, the touch-tone one before ring 1.
TEST(PhoneModelTest, ScriptRingsWithCallerId)
{
    phonesim::PhoneModel model;
    Recorder rec;
    rec.attach(model);
    phonesim::ScriptRunner runner(
        model, [&](unsigned ms) { rec.sleeps.push_back(ms); }, [](const std::string&) {});
    ASSERT_EQ(runner.execute(R"(ring 2 on=10 off=20 cid=fsk number=0212345678 name="KIM MINSU" time=12181530 parts=3)"),
              phonesim::ScriptRunner::Result::Ok);
    EXPECT_EQ(rec.sleeps, (std::vector<unsigned>{10, 20, 10}));
    ASSERT_EQ(rec.records.size(), 7u);
    EXPECT_EQ(rec.letters(), "RrRr");
    cid::FskAssembly a;
    cid::FskStep step = cid::FskStep::NotCallerId;
    for (int i = 2; i < 5; ++i) {
        ASSERT_EQ(rec.records[i][0], phonesim::EvCallerIdFsk);
        step = cid::FeedFsk(a, rec.records[i].data() + 2, rec.records[i][1], 0);
    }
    ASSERT_EQ(step, cid::FskStep::Complete);
    EXPECT_TRUE(cid::VerifyChecksum(a.message, a.length));
    const cid::Fields f = cid::ParseMdmf(a.message, a.length);
    EXPECT_EQ(f.number, "0212345678");
    EXPECT_EQ(f.name, "KIM MINSU");
    EXPECT_EQ(f.dateTime, "12181530");

    rec.records.clear();
    ASSERT_EQ(runner.execute("ring 1 cid=dtmf number=5511998877"), phonesim::ScriptRunner::Result::Ok);
    ASSERT_EQ(rec.records.size(), 3u);
    EXPECT_EQ(rec.records[0], (Bytes{phonesim::EvCallerId, 15, 'T', '1', '#', 'A', '5', '5', '1', '1', '9', '9', '8', '8', '7', '7', 'C'}));
    EXPECT_EQ(runner.execute("ring"), phonesim::ScriptRunner::Result::Error);
    EXPECT_EQ(runner.execute("quit"), phonesim::ScriptRunner::Result::Quit);
}
