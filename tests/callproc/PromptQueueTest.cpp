#include "callproc/PromptPlayer.h"

#include "TestHome.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Queues what exists on disk, as the wave engine's open does, and records it.
class RecordingPlayer : public IPromptPlayer {
public:
    void Stop() override {}
    bool IsPlaying() const override { return false; }
    void BeginQueue() override { queued.clear(); }
    bool Queue(const QString& path) override
    {
        if (!QFileInfo(path).isFile())
            return false;
        queued << QFileInfo(path).fileName();
        return true;
    }
    bool Play() override { return !queued.isEmpty(); }
    void EndQueue() override {}

    QStringList queued;
};

class PromptQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"No_c00.wav", "No_c01.wav", "No_c02.wav", "No_c03.wav", "temp.wav"})
            velmora::test::writeFile(home.path("SysMent/") + name, "RIFF");
    }

    velmora::test::TestHome home;
    RecordingPlayer player;
    CPromptQueue queue{player, home.path("SysMent")};
};

}   // namespace

TEST_F(PromptQueueTest, CallBackNumberQueuesItsDigits)
{
    EXPECT_TRUE(queue.QueueDigitPrompts("02-123"));
    EXPECT_EQ(player.queued.join(' '), "No_c00.wav No_c02.wav No_c01.wav No_c02.wav No_c03.wav");
}

// WHEN none of the digit prompts can be opened THEN nothing counts as queued, and a number falls
// back to the empty-message prompt.
TEST_F(PromptQueueTest, NothingQueuedFallsBackToTemp)
{
    EXPECT_FALSE(queue.QueueDigitPrompts("99"));
    EXPECT_TRUE(player.queued.isEmpty());

    const char* numbers[] = {"", "-*#", "99"};
    for (const char* number : numbers) {
        player.BeginQueue();
        queue.QueueNumberOrTemp(number);
        EXPECT_EQ(player.queued.join(' '), "temp.wav") << '"' << number << '"';
    }
    player.BeginQueue();
    queue.QueueNumberOrTemp("9-1");   // only the 1 exists: no fallback
    EXPECT_EQ(player.queued.join(' '), "No_c01.wav");
}

TEST_F(PromptQueueTest, MissingMessageFilePlaysTemp)
{
    velmora::test::writeFile(home.path("VoiceMail/00000007.wav"), "RIFF");
    queue.QueueFileOrTemp(home.path("VoiceMail/00000007.wav"));
    queue.QueueFileOrTemp(home.path("VoiceMail/00000008.wav"));
    EXPECT_EQ(player.queued.join(' '), "00000007.wav temp.wav");
}
