#include "callproc/Prompts.h"

#include "core/GlobalEnv.h"

#include <gtest/gtest.h>

namespace {

constexpr auto Ko = PromptLanguage::Korean;
constexpr auto En = PromptLanguage::English;
constexpr auto Pt = PromptLanguage::Portuguese;

std::string Join(const QStringList& files) { return files.join(' ').toStdString(); }

}   // namespace

TEST(PromptLanguage, OnlyNineAndTwentyTwoLeaveKorean)
{
    EXPECT_EQ(PromptLanguageFor(9), En);
    EXPECT_EQ(PromptLanguageFor(22), Pt);
    for (int other : {18, 0, -1, 10, 21, 23})
        EXPECT_EQ(PromptLanguageFor(other), Ko) << other;
}

struct CountCase {
    int count;
    PromptLanguage language;
    const char* files;
};

// WHEN the waiting messages are counted THEN the number is spoken by the language's own rule.
TEST(MessageCount, SpokenByTheLanguageRule)
{
    const CountCase cases[] = {
        {25, Ko, "No_a20.wav No_a05.wav Voice_11.wav"},
        {1, Ko, "No_a01.wav Voice_11.wav"},
        {9, Ko, "No_a09.wav Voice_11.wav"},
        {10, Ko, "No_a10.wav No_a00.wav Voice_11.wav"},
        {15, Ko, "No_a10.wav No_a05.wav Voice_11.wav"},
        {30, Ko, "No_a30.wav No_a00.wav Voice_11.wav"},
        {125, Ko, "No_a120.wav No_a05.wav Voice_11.wav"},
        {1, En, "No_a01.wav Voice_11.wav"},
        {15, En, "No_a15.wav Voice_12.wav"},
        {20, En, "No_a20.wav Voice_12.wav"},
        {21, En, "No_a20.wav No_a01.wav Voice_12.wav"},
        {30, En, "No_a30.wav Voice_12.wav"},
        {99, En, "No_a90.wav No_a09.wav Voice_12.wav"},
        {110, En, "No_a110.wav Voice_12.wav"},
        {1, Pt, "No_a01.wav Voice_11.wav"},
        {47, Pt, "No_a40.wav No_a07.wav Voice_12.wav"},
    };
    for (const CountCase& c : cases)
        EXPECT_EQ(Join(MessageCountPrompts(c.count, c.language)), c.files)
            << c.count << " in language " << int(c.language);
}

// WHEN many messages wait THEN only as many as the ordinal prompts reach can be listened to.
TEST(MessageCount, ListeningStopsWhereTheOrdinalsEnd)
{
    EXPECT_EQ(ListenableMessageCount(25, Ko), 20);
    EXPECT_EQ(ListenableMessageCount(25, En), 25);
    EXPECT_EQ(ListenableMessageCount(40, En), 31);
    EXPECT_EQ(ListenableMessageCount(40, Pt), 31);
    EXPECT_EQ(ListenableMessageCount(3, Ko), 3);
}

TEST(MessageOrdinal, KoreanHasItsOwnFamily)
{
    EXPECT_EQ(Join(MessageOrdinalPrompts(0, Ko)), "No_l01.wav Voice_24.wav");
    EXPECT_EQ(Join(MessageOrdinalPrompts(19, Ko)), "No_l20.wav Voice_24.wav");
    EXPECT_EQ(Join(MessageOrdinalPrompts(0, En)), "No_j01.wav Voice_24.wav");
    EXPECT_EQ(Join(MessageOrdinalPrompts(30, Pt)), "No_j31.wav Voice_24.wav");
}

TEST(ToTwelveHour, MidnightAndNoonAreTwelve)
{
    const std::pair<const char*, const char*> cases[] = {
        {"00", "12"},
        {"01", "01"},
        {"11", "11"},
        {"12", "12"},
        {"13", "01"},
        {"23", "11"},
    };
    for (const auto& [hour, twelve] : cases)
        EXPECT_EQ(ToTwelveHour(hour).toStdString(), twelve) << hour;
}

struct TimeCase {
    const char* date;
    const char* time;
    PromptLanguage language;
    const char* files;
};

// WHEN the receive time of a message is spoken THEN month and day come first, then the hour and
// minutes: Korean on its 24-hour families, the others on the 12-hour clock with am or pm.
TEST(ReceivedTime, SpokenByTheLanguageRule)
{
    const TimeCase cases[] = {
        {"20240605", "130700", En, "No_i06.wav No_j05.wav No_a01.wav No_a07.wav pm.wav"},
        {"20241231", "004559", En, "No_i12.wav No_j31.wav No_a12.wav No_a40.wav No_a05.wav am.wav"},
        {"20240101", "120000", En, "No_i01.wav No_j01.wav No_a12.wav No_a00.wav pm.wav"},
        {"20240101", "112000", En, "No_i01.wav No_j01.wav No_a11.wav No_a20.wav am.wav"},
        {"20240101", "132100", En, "No_i01.wav No_j01.wav No_a01.wav No_a20.wav No_a01.wav pm.wav"},
        {"20240101", "235000", Pt, "No_i01.wav No_j01.wav No_a11.wav No_a50.wav pm.wav"},
        {"20240101", "115900", Pt, "No_i01.wav No_j01.wav No_a11.wav No_a50.wav No_a09.wav am.wav"},
        {"20241231", "004559", Ko, "No_i12.wav No_j31.wav No_g00.wav No_k45.wav Voice_13.wav"},
        {"20240605", "130700", Ko, "No_i06.wav No_j05.wav No_g13.wav No_k07.wav Voice_13.wav"},
    };
    for (const TimeCase& c : cases)
        EXPECT_EQ(Join(ReceivedTimePrompts(c.date, c.time, c.language)), c.files)
            << c.date << " " << c.time << " in language " << int(c.language);
}

TEST(DigitPrompts, OnlyDigitsAreSpoken)
{
    EXPECT_EQ(Join(DigitPrompts("02-123")), "No_c00.wav No_c02.wav No_c01.wav No_c02.wav No_c03.wav");
    EXPECT_EQ(Join(DigitPrompts("(9) *#,")), "No_c09.wav");
    EXPECT_TRUE(DigitPrompts("*#-").isEmpty());
}

// The steps whose prompt is more than one plain file, or that move the step.
TEST(StepPrompt, SpecialSteps)
{
    StepPrompt number = PromptForStep(3005);
    EXPECT_EQ(number.source, PromptSource::Files);
    EXPECT_EQ(Join(number.files), "Voice_04.wav beep.wav");
    EXPECT_EQ(number.waitDigits, 15);
    EXPECT_EQ(number.waitTicks, 15);
    EXPECT_EQ(number.nextStep, 3010);

    StepPrompt wrong = PromptForStep(3032);
    EXPECT_EQ(Join(wrong.files), "Voice_27.wav");
    EXPECT_EQ(wrong.nextStep, 3007);

    StepPrompt menu = PromptForStep(3028);
    EXPECT_EQ(Join(menu.files), "Voice_25.wav");
    EXPECT_EQ(menu.waitTicks, 5);
    EXPECT_EQ(menu.nextStep, 0);

    StepPrompt beep = PromptForStep(3001);
    EXPECT_EQ(Join(beep.files), "beep.wav");
    EXPECT_EQ(beep.waitDigits, 0);

    EXPECT_EQ(PromptForStep(3000).source, PromptSource::Greeting);
    EXPECT_EQ(PromptForStep(3000).waitTicks, 3);
    EXPECT_EQ(PromptForStep(2101).source, PromptSource::QueuedMessage);
    EXPECT_EQ(PromptForStep(2110).source, PromptSource::RecordedReply);
    EXPECT_EQ(PromptForStep(3039).source, PromptSource::AlarmWave);
    EXPECT_EQ(PromptForStep(1003).source, PromptSource::None);
}

class GreetingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 5; ++i)
            g_env.m_ars.strGreetingFile[i] = QString("/home/GreetingWave/Greeting_%1.wav").arg(i + 1);
        g_env.m_ars.nGreetingFile = 2;
        g_env.m_line.strCallerGreeting = QString();
    }
    void TearDown() override
    {
        g_env.m_line.strCallerGreeting = QString();
        g_env.m_ars.nGreetingFile = 0;
    }
};

// WHEN the caller has an own greeting THEN it plays once, and the next greeting of the call is the
// configured one.
TEST_F(GreetingTest, CallersOwnGreetingPlaysOnce)
{
    g_env.m_line.strCallerGreeting = QString("/data/kim.wav");
    EXPECT_EQ(TakeGreetingFile(g_env), "/data/kim.wav");
    EXPECT_TRUE(g_env.m_line.strCallerGreeting.get().isEmpty());
    EXPECT_EQ(TakeGreetingFile(g_env), "/home/GreetingWave/Greeting_3.wav");
}

// WHEN the profile holds a greeting number outside the five THEN the first greeting plays instead
// of a read past the list.
TEST_F(GreetingTest, ChoiceOutsideTheFiveTakesTheFirst)
{
    for (short choice : {short(5), short(-1), short(300)}) {
        g_env.m_ars.nGreetingFile = choice;
        EXPECT_EQ(TakeGreetingFile(g_env), "/home/GreetingWave/Greeting_1.wav") << choice;
    }
}
