// What the call thread plays on the line: step prompts, the ring sound and the remote-listening
// sequence. The file names come from Prompts.h; here they are queued and played.
#include "callproc/CallThread.h"

#include "callproc/Prompts.h"
#include "core/CallSteps.h"
#include "core/GlobalEnv.h"
#include "core/ThreadMessages.h"
#include "core/VelmoraApp.h"
#include "core/StringIds.h"
#include "audio/Wave.h"

namespace {

// Queues sound files and spoken numbers on the call thread's player and starts them on the line.
// The methods share one pattern: set the switches, stop or clear what played before, fill the
// queue, set nSubState and start through PlayQueue. The step must be set before the start, because
// the end of the sound is handled by it. In a remote session SpeakMessageCount opens the message
// set and the later methods read its current row, so it has to run first. The ring sound stands
// apart: it changes no step, and its failure ends no call.
PromptLanguage Language() { return PromptLanguageFor(theApp.m_nLanguage); }

QString VoiceMailFile(const QString& name) { return theApp.GetVoiceMailPath() + u'/' + name; }

}   // namespace

bool CCallThread::PlayQueue()
{
    if (m_player.Play())
        return true;
    // A prompt that cannot start would never report its end, and the call would hang in its step,
    // so it is ended here. Callers therefore start the queue as their last action.
    EndCallProcessing();
    return false;
}

BOOL CCallThread::QueueDigitPrompts(const QString& text)
{
    return CPromptQueue(m_player, theApp.GetSysMentPath()).QueueDigitPrompts(text) ? TRUE : FALSE;
}

void CCallThread::PlayMent(int step)
{
    LineState& line = m_env.m_line;
    SendDeviceCommand(QStringLiteral("MT"), TRUE);
    m_player.DetachListener();
    m_player.Stop();
    m_player.FreeBlocks();

    // The second wrong or missing entry in a row ends the call at this prompt.
    if (line.nWrongEntries > 1) {
        line.nWrongEntries = 0;
        if (step == STEP_NOTIFY_ANSWERED)
            m_poster.PostNotifier(TM_CHECK_VOICEMAIL, 0);
        EndCallProcessing();
        return;
    }

    const StepPrompt prompt = PromptForStep(step);
    CPromptQueue queue(m_player, theApp.GetSysMentPath());
    QStringList paths;
    switch (prompt.source) {
    case PromptSource::Files:
        for (const QString& name : prompt.files)
            paths << queue.PromptPath(name);
        break;
    case PromptSource::QueuedMessage:
        if (IStampMailSender* sender = g_pStampMailSender.load())
            paths << sender->CurrentMessageFile();
        break;
    case PromptSource::RecordedReply: paths << VoiceMailFile(m_strVoiceFile); break;
    case PromptSource::Greeting: paths << TakeGreetingFile(m_env); break;
    case PromptSource::AlarmWave: {
        const int index = line.nAlarmIndex;
        if (index >= 0 && index < 3)
            paths << m_env.m_alarm[index].strWaveFile.get();
        break;
    }
    case PromptSource::None: break;
    }
    if (prompt.waitDigits > 0)
        CCallProcessWnd::StartDigitWait(m_env.m_line, prompt.waitDigits, prompt.waitTicks * 1000, prompt.waitTicks);
    if (prompt.nextStep)
        line.nSubState = prompt.nextStep;

    const QString shown = paths.isEmpty() ? QString() : paths.first();
    m_env.WriteStatusLog(QStringLiteral("PLAYMENT [%1]").arg(shown));
    StatusEvent(IDS_EVENT_WAVE_OUTPUT, IDS_EVENT_OK, {shown});

    m_player.BeginQueue();
    for (const QString& path : paths)
        m_player.Queue(path);
    PlayQueue();
}

void CCallThread::PlayRingSound()
{
    if (m_env.m_line.nLineState != LINE_RINGING || m_player.IsPlaying())
        return;
    m_player.FreeBlocks();
    QString file = m_env.m_tel.strWaveNotifyFile.get();
    if (file.isEmpty())
        file = theApp.GetRingWavePath() + QStringLiteral("/RingIn.wav");
    // A ring sound is short: loaded whole, like the prompts (its end notice puts the player back
    // to stream mode).
    m_player.BeginQueue();
    if (!m_player.Queue(file))
        return;
    StatusEvent(IDS_EVENT_WAVE_OUTPUT, IDS_EVENT_OK, {file});
    m_player.Play();
}

void CCallThread::SpeakMessageCount()
{
    CallRecord& call = m_env.m_call;
    call.lArsCallInfoID = 0;
    call.nArsMessageCount = 0;
    call.nArsMessageIndex = 0;
    call.bArsMoved = 0;
    m_vmsSet.Close();
    m_vmsSet.m_strFilter = QStringLiteral("NotifiedTel < 3");
    m_vmsSet.m_strSort = QStringLiteral("CallInfoID DESC");
    if (!m_vmsSet.Open())
        m_vmsSet.LogError(QStringLiteral("CCallThread::SpeakMessageCount"));
    if (!m_vmsSet.IsOpen() || m_vmsSet.IsEOF()) {
        m_env.m_line.nSubState = STEP_NO_MESSAGES;
        PlayMent(STEP_NO_MESSAGES);
        return;
    }
    int count = 0;
    for (; !m_vmsSet.IsEOF(); m_vmsSet.MoveNext())
        ++count;
    m_vmsSet.MoveFirst();
    const PromptLanguage language = Language();
    call.nArsMessageCount = std::int16_t(ListenableMessageCount(count, language));
    call.nArsMessageIndex = 0;
    call.bArsMoved = 0;
    SendDeviceCommand(QStringLiteral("M"), TRUE);

    m_player.BeginQueue();
    CPromptQueue(m_player, theApp.GetSysMentPath()).QueuePrompts(MessageCountPrompts(count, language));
    StatusEvent(IDS_EVENT_WAVE_OUTPUT, IDS_EVENT_OK, {QString::number(count)});
    m_env.m_line.nSubState = STEP_COUNT_SPOKEN;
    PlayQueue();
}

void CCallThread::SpeakMessageOrdinal()
{
    SendDeviceCommand(QStringLiteral("M"), FALSE);
    m_player.BeginQueue();
    const int index = m_env.m_call.nArsMessageIndex;
    CPromptQueue(m_player, theApp.GetSysMentPath()).QueuePrompts(MessageOrdinalPrompts(index, Language()));
    StatusEvent(IDS_EVENT_WAVE_OUTPUT, IDS_EVENT_OK, {QString::number(index + 1)});
    m_env.m_line.nSubState = STEP_ORDINAL_SPOKEN;
    PlayQueue();
}

void CCallThread::PlayCurrentMessage()
{
    CallRecord& call = m_env.m_call;
    SendDeviceCommand(QStringLiteral("MT"), FALSE);
    if (call.bArsMoved && m_vmsSet.IsOpen() && !m_vmsSet.IsEOF())
        m_vmsSet.MoveNext();
    if (m_player.IsPlaying())
        m_player.Stop();
    m_player.FreeBlocks();
    // The list ran out under us (rows gone since it was counted).
    if (!m_vmsSet.IsOpen() || m_vmsSet.IsEOF()) {
        PlayNoNextMessage();
        return;
    }
    call.lArsCallInfoID = m_vmsSet.m_CallInfoID;

    CPromptQueue queue(m_player, theApp.GetSysMentPath());
    m_player.BeginQueue();
    if (!m_vmsSet.m_fVoice) {
        queue.QueueNumberOrTemp(m_vmsSet.m_DialNumber);
        StatusEvent(IDS_EVENT_WAVE_OUTPUT, IDS_EVENT_OK, {m_vmsSet.m_DialNumber});
        m_env.m_line.nSubState = STEP_MESSAGE_PLAYED;
    } else {
        const QString file = VoiceMailFile(m_vmsSet.m_WaveFile);
        queue.QueueFileOrTemp(file);
        StatusEvent(IDS_EVENT_WAVE_OUTPUT, IDS_EVENT_OK, {file});
        m_env.m_line.nSubState = m_vmsSet.m_DialNumber.isEmpty() ? STEP_MESSAGE_PLAYED : STEP_CALLBACK_NUMBER;
    }
    // Keys are collected while the message plays.
    CCallProcessWnd::StartDigitWait(m_env.m_line, 1, 10000, 10);
    PlayQueue();
}

void CCallThread::SpeakCallbackNumber()
{
    SendDeviceCommand(QStringLiteral("MT"), TRUE);
    if (m_player.IsPlaying())
        m_player.Stop();
    m_player.FreeBlocks();
    const QString number = m_vmsSet.IsOpen() && !m_vmsSet.IsEOF() ? m_vmsSet.m_DialNumber : QString();
    m_player.BeginQueue();
    if (!number.isEmpty())
        CPromptQueue(m_player, theApp.GetSysMentPath()).QueueNumberOrTemp(number);
    m_env.m_line.nSubState = STEP_MESSAGE_PLAYED;
    StatusEvent(IDS_EVENT_WAVE_OUTPUT, IDS_EVENT_OK, {number});
    CCallProcessWnd::StartDigitWait(m_env.m_line, 1, 10000, 10);
    PlayQueue();
}

void CCallThread::SpeakReceivedTime()
{
    SendDeviceCommand(QStringLiteral("M"), FALSE);
    m_player.BeginQueue();
    if (m_vmsSet.IsOpen() && !m_vmsSet.IsEOF())
        CPromptQueue(m_player, theApp.GetSysMentPath())
            .QueuePrompts(ReceivedTimePrompts(m_vmsSet.m_StartDate, m_vmsSet.m_StartTime, Language()));
    m_env.m_line.nSubState = STEP_TIME_SPOKEN;
    PlayQueue();
}

void CCallThread::PlayNoNextMessage()
{
    SendDeviceCommand(QStringLiteral("M"), FALSE);
    m_player.BeginQueue();
    CPromptQueue(m_player, theApp.GetSysMentPath()).QueuePrompts({kNoNextPrompt});
    m_env.m_line.nSubState = STEP_NO_NEXT_MESSAGE;
    PlayQueue();
}
