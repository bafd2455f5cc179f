// The answering machine and remote access: the step machine of an incoming call the program
// answers, the voice-mail recording and its row, the remote menus and the password change.
#include "callproc/CallThread.h"

#include "callproc/CallRules.h"
#include "callproc/Prompts.h"
#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "core/MainWindowLink.h"
#include "core/ThreadMessages.h"
#include "core/VelmoraApp.h"
#include "data/DeferredWrites.h"
#include "data/RecordingNames.h"
#include "device/DeviceMessages.h"
#include "platform/msg/Clock.h"
#include "platform/strings/StringTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr int kRecordingNumberWaitMs = 300;
constexpr int kDialNumberLength = 20;

QDateTime Now() { return vl::currentClock().localNow(); }

QChar FirstKey()
{
    const QString digits = g_env.m_line.strDigits.get();
    return digits.isEmpty() ? QChar() : digits.front();
}

// A menu key that was not one of the menu's: counts as a wrong entry and the wait starts again.
void WrongKey(int digits, int ticks)
{
    g_env.m_line.nWrongEntries += 1;
    CCallProcessWnd::StartDigitWait(digits, ticks * 1000, ticks);
}

void AcceptKey() { g_env.m_line.nWrongEntries = 0; }

bool IsDigits4(const QString& text)
{
    if (text.size() < 4)
        return false;
    for (int i = 0; i < 4; ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return false;
    return true;
}

}   // namespace

// ---- steps

void CCallThread::CallStep(WPARAM wParam)
{
    LineState& line = g_env.m_line;
    const int step = line.nSubState;
    switch (step) {
    case 2999: {
        g_env.WriteStatusLog(QStringLiteral("START [ARS]"));
        line.nDialReason = LINE_ARS;
        line.nWrongEntries = 0;
        m_bArsPasswordGiven = false;
        m_bArsPasswordFailed = false;
        m_chArsPendingKey = 0;
        IMainWindow* window = MainWindow();
        if (window) {
            window->KillTimer(IDT_INARS_TIMER);
            window->SetTimer(IDT_INARS_TIMER, 1000);
        }
        g_env.m_nArsSeconds.exchange(1);
        if (wParam == 1) {
            // Only the ring sound ends; the line is taken with the next step message.
            m_player.DetachListener();
            m_player.Stop();
            return;
        }
        if (window)
            window->ShowHint(vl::strings::LoadString(61726));
        StatusEvent(61629, 61640);
        line.nSubState = 3000;
        SwitchLine(LINE_ARS);
        PlayMent(3000);
        break;
    }
    case 1005:
        // '*' ended the voice message: the recording's end notice goes on with the number request.
        SwitchLine(LINE_ARS);
        m_recorder.Stop();
        break;
    case 1006: SwitchLine(1006); break;
    case 1007:
        SwitchLine(LINE_ARS);
        PlayMent(3013);
        break;
    case 1010: CheckArsPassword(); break;
    case 1014: CheckNewPassword(); break;
    case 1015: ConfirmNewPassword(); break;
    case 3035: OnArsMenu(); break;
    case 1154: EndCallProcessing(); break;
    case 2203:
        // The called party of a notification call confirmed: the message counts as announced by
        // telephone, and the listening starts without a password.
        m_bArsPasswordFailed = false;
        m_chArsPendingKey = 0;
        if (IVoiceMailNotifier* notifier = g_pVoiceMailNotifier.load()) {
            CVMSInfoSet set;
            set.SetNotified(notifier->CurrentCallInfoId(), FALSE, 1);
        }
        line.nSubState = 3008;
        PlayMent(3008);
        break;
    case 3002:
    case 3003:
    case 3005:
    case 3007:
    case 3008:
    case 3011:
    case 3026:
    case 3028: PlayMent(step); break;
    default: break;   // no step message at this step
    }
}

void CCallThread::OnPlayEnd()
{
    LineState& line = g_env.m_line;
    m_player.EndQueue();
    if (line.nDigitMode == 1000)
        line.nDigitMode = 0;
    if (line.nLineState != LINE_ARS) {
        OnOutboundPlayEnd();
        return;
    }
    SetPhoneText(61530);
    auto next = [&](int step, int prompt) {
        line.nSubState = step;
        PlayMent(prompt);
    };
    auto waitFor = [&](int digits, int ticks, int step) {
        CCallProcessWnd::StartDigitWait(digits, ticks * 1000, ticks);
        line.nSubState = step;
        m_pProcessWnd->SetTimer(UINT(step), 1000);
    };
    switch (line.nSubState) {
    case 3000: next(3002, 3002); break;
    case 3002: m_pProcessWnd->SetTimer(3002, 1000); break;
    case 3003:
        line.nSubState = 3009;
        m_device.SendCommand('T', DEVCMD_LETTER);
        PlayMent(3001);
        break;
    case 3009:
        line.nSubState = 1003;
        SwitchLine(1003);
        RecordVMail();
        break;
    case 3004: next(3005, 3005); break;
    case 3010:
        line.nSubState = 1007;
        m_pProcessWnd->SetTimer(1007, 1000);
        break;
    case 1007: EndCallProcessing(); break;   // the closing prompt has played
    case 3007: next(3041, 3001); break;
    case 3041: waitFor(4, 10, 1010); break;
    case 3028:
        line.nSubState = 1011;
        m_pProcessWnd->SetTimer(1011, 1000);
        break;
    case 3008: SpeakMessageCount(); break;
    case 3017: next(3028, 3028); break;
    case 3014: SpeakMessageOrdinal(); break;
    case 3027: PlayCurrentMessage(); break;
    case 3044: SpeakCallbackNumber(); break;
    case 3034: SpeakReceivedTime(); break;
    case 3016: PlayMent(3026); break;
    case 3026:
        line.nSubState = 1012;
        m_pProcessWnd->SetTimer(1012, 1000);
        break;
    case 3036: next(3028, 3028); break;
    case 3011: next(3019, 3019); break;
    case 3019: next(3042, 3001); break;
    case 3042: waitFor(4, 10, 1014); break;
    case 3020: next(3043, 3001); break;
    case 3043: waitFor(4, 10, 1015); break;
    case 3021: next(3028, 3028); break;
    case 3038:
        // A call the user took over is not greeted again.
        if (line.nLineState != LINE_ARS)
            break;
        line.nSubState = 3000;
        SwitchLine(LINE_ARS);
        PlayMent(3000);
        break;
    default: break;
    }
}

void CCallThread::OnArsDigitWaitEnd(UINT timerId, bool /*timedOut*/)
{
    LineState& line = g_env.m_line;
    const QChar key = FirstKey();
    switch (timerId) {
    case 3002:
        if (key == u'1') {
            AcceptKey();
            m_nMessageKind = VMAIL_VOICE;
            line.nSubState = 3003;
        } else if (key == u'2') {
            AcceptKey();
            m_nMessageKind = VMAIL_NUMBER;
            line.nSubState = 3005;
        } else if (key == u'9') {
            AcceptKey();
            line.nSubState = 3007;
        } else {
            WrongKey(1, 3);
        }
        break;
    case 1007:
    case 1010: break;   // the step decides
    case 1011:
        if (key == u'1') {
            AcceptKey();
            line.nSubState = 3008;
        } else if (key == u'2') {
            AcceptKey();
            if (m_bArsPasswordGiven) {
                line.nSubState = 3011;
            } else {
                // A notification call's listener: the password first.
                m_chArsPendingKey = '2';
                line.nSubState = 3007;
            }
        } else {
            WrongKey(1, 5);
            line.nSubState = 3028;
        }
        break;
    case 1012:
        if (key == u'#' || (key >= u'1' && key <= u'3')) {
            AcceptKey();
            g_env.m_call.chArsKey = char(key.toLatin1());
            line.nSubState = 3035;
        } else {
            WrongKey(1, 3);
            line.nSubState = 3026;
        }
        break;
    case 1014: line.strNewPassword = line.strDigits.get(); break;
    case 1015: line.strNewPasswordConfirm = line.strDigits.get(); break;
    default: return;
    }
    m_poster.PostCallThread(TM_CALL_STEP, 0);
}

// ---- the voice message

void CCallThread::RecordVMail()
{
    m_tmRecordStart = Now();
    m_nRecordSeconds = 0;
    m_nRecordBytes = 0;
    // The number is taken now: a recording cut short keeps its own file, and the next one never
    // writes over it. The caller is speaking already, so a database that does not answer at once
    // does not hold the recording up.
    const QString folder = theApp.GetVoiceMailPath();
    QDir().mkpath(folder);
    const QString name = TakeRecordingName(theApp, {folder, theApp.m_strTodayWavePath.get()}, kRecordingNumberWaitMs);
    const QString path = folder + u'/' + name;
    theApp.m_strVoiceMailFile = path;
    g_env.WriteStatusLog(QStringLiteral("RECORD VMAIL [%1]").arg(path));
    m_strRecordingName = name;
    const bool threadCallback = g_env.m_strCallbackMethod.get() == QLatin1String("CALLBACK_THREAD");
    // Voice mail is kept compressed (GSM 6.10): a minute takes about 100 kB instead of 1 MB.
    if (!m_recorder.Start(path, threadCallback, true)) {
        m_strRecordingName.clear();
        GiveBackWaveFileName(theApp, path);
        WriteLog(g_env.m_strAppPath, QStringLiteral("RECORD VMAIL - recording could not start, call ended"));
        EndCallProcessing();
    }
}

void CCallThread::FinishVoiceRecording()
{
    if (m_strRecordingName.isEmpty())
        return;
    m_strVoiceFile = m_strRecordingName;
    m_strRecordingName.clear();
    m_tmRecordEnd = Now();
    m_nRecordSeconds = int(m_tmRecordStart.secsTo(m_tmRecordEnd));
    const QString path = theApp.GetVoiceMailPath() + u'/' + m_strVoiceFile;
    m_nRecordBytes = int(QFileInfo(path).size());
    StatusEvent(61632, 61638, {path});
}

void CCallThread::OnRecordEnd()
{
    LineState& line = g_env.m_line;
    StatusEvent(61632, 61643);
    switch (line.nSubState) {
    case 1006:
        // The caller hung up during the message: it is kept with the length it has.
        m_recorder.FreeBlocks();
        FinishVoiceRecording();
        EndCallProcessing();
        break;
    case 1005:
        FinishVoiceRecording();
        line.nSubState = 3004;
        PlayMent(3004);
        break;
    case 2112:
        FinishVoiceRecording();
        m_recorder.FreeBlocks();
        StoreStampMailReply();
        line.nSubState = 2108;
        PlayMent(2108);
        break;
    default: FinishVoiceRecording(); break;
    }
}

void CCallThread::StoreStampMailReply()
{
    IStampMailSender* sender = g_pStampMailSender.load();
    if (!sender || m_strVoiceFile.isEmpty())
        return;
    CStampMailSet set;
    if (!set.AddReply(sender->CurrentMessageId(), sender->CurrentRecipient(), m_strVoiceFile))
        WriteLog(g_env.m_strAppPath, QStringLiteral("STAMPMAIL - reply %1 not stored").arg(m_strVoiceFile));
    // Filed: the end of the call does not file it again.
    m_strVoiceFile.clear();
}

void CCallThread::SaveVoiceMail()
{
    LineState& line = g_env.m_line;
    // A recording the end of the call cut short is finished here, so it is stored like one
    // ended with '*'.
    if (!m_strRecordingName.isEmpty()) {
        m_recorder.DetachListener();
        // Finished before its size is taken: a stop that came just before (the caller hung up)
        // may still have buffers to write.
        m_recorder.StopAndFinish();
        FinishVoiceRecording();
        if (line.nLineState == LINE_STAMPMAIL) {
            StoreStampMailReply();
            return;
        }
    }
    EndRemoteAccessCall();

    const QString digits = line.strDigits.get();
    if (m_nMessageKind == 0 || (m_nMessageKind == VMAIL_VOICE && m_strVoiceFile.isEmpty()) || (m_nMessageKind == VMAIL_NUMBER && (digits.isEmpty() || digits.startsWith(u'*'))))
        return;

    // The number keyed before '*'. A number entry that filled its fifteen digits has no '*', and
    // its digits are the number all the same; keys pressed during a voice message are not one.
    const int star = digits.indexOf(u'*');
    const bool numberEntered = m_nMessageKind == VMAIL_NUMBER || line.nSubState == 1007;
    const QString dialNumber = (star >= 0 ? digits.left(star) : numberEntered ? digits
                                                                              : QString())
                                   .left(kDialNumberLength);
    const bool voice = m_nMessageKind == VMAIL_VOICE;
    if (!voice)
        m_tmRecordStart = Now();
    m_nMessageKind = 0;
    // Written on the database's own thread and kept there while the database refuses it, so the
    // call ends at once; the notifier hears of the message once its row is in.
    ICallPoster* poster = &m_poster;
    DeferWrite({QStringLiteral("CCallThread::SaveVoiceMail"),
                QStringLiteral("INSERT INTO VmsInfo (fVoice, StartDate, StartTime, Duration, WaveFile, WaveFileSize, "
                               "Contents, fCompressed, NotifiedTel, NotifiedEmail, DialNumber) "
                               "VALUES (%1, ?, ?, %2, ?, %3, '', 0, 0, 0, ?)")
                    .arg(voice ? 1 : 0)
                    .arg(voice ? m_nRecordSeconds : 0)
                    .arg(voice ? m_nRecordBytes : 0),
                {m_tmRecordStart.toString(QStringLiteral("yyyyMMdd")), m_tmRecordStart.toString(QStringLiteral("HHmmss")),
                 voice ? m_strVoiceFile : QString(), dialNumber},
                [poster] { poster->PostNotifier(TM_CHECK_VOICEMAIL, 0); }});
}

// ---- remote access

void CCallThread::EndRemoteAccessCall()
{
    if (!m_bArsPasswordFailed)
        return;
    m_bArsPasswordFailed = false;
    callrules::RemoteAccessLock lock = callrules::RemoteAccessLock::Load();
    if (lock.AddFailedCall(Now()))
        WriteLog(g_env.m_strAppPath, QStringLiteral("REMOTE ACCESS - shut for %1 minutes after %2 calls ended on a wrong password").arg(callrules::RemoteAccessLock::kShutSeconds / 60).arg(callrules::RemoteAccessLock::kFailedCalls));
    lock.Save();
}

void CCallThread::CheckArsPassword()
{
    LineState& line = g_env.m_line;
    const QString entered = line.strDigits.get().left(4);
    // While remote access is shut every entry is refused the same way a wrong one is, so the
    // caller learns nothing about the password.
    if (callrules::RemoteAccessLock::Load().IsShut(Now())) {
        WriteLog(g_env.m_strAppPath, QStringLiteral("REMOTE ACCESS - refused, shut after repeated wrong passwords"));
        line.nWrongEntries += 1;
        PlayMent(3032);
        return;
    }
    const QString password = g_env.m_ars.strPasswd.get();
    if (!password.isEmpty() && entered == password) {
        m_bArsPasswordGiven = true;
        m_bArsPasswordFailed = false;
        const char pending = m_chArsPendingKey;
        m_chArsPendingKey = 0;
        if (pending == '3') {
            // The listener of a notification call asked to delete the current message.
            OnArsMenu();
        } else if (pending == '2') {
            line.nSubState = 3011;
            PlayMent(3011);
        } else {
            line.nSubState = 3028;
            PlayMent(3028);
        }
        return;
    }
    line.nWrongEntries += 1;
    m_bArsPasswordFailed = true;
    PlayMent(3032);
}

void CCallThread::CheckNewPassword()
{
    LineState& line = g_env.m_line;
    if (!IsDigits4(line.strNewPassword.get())) {
        line.nWrongEntries += 1;
        line.nSubState = 3019;
        PlayMent(3019);
        return;
    }
    line.nWrongEntries = 0;
    line.nSubState = 3020;
    PlayMent(3020);
}

void CCallThread::ConfirmNewPassword()
{
    LineState& line = g_env.m_line;
    const QString first = line.strNewPassword.get().left(4);
    if (line.strNewPasswordConfirm.get().left(4) != first) {
        line.nWrongEntries += 1;
        line.nSubState = 3020;
        PlayMent(3020);
        return;
    }
    g_env.m_ars.strPasswd = first;
    theApp.SaveSettings();
    WriteLog(g_env.m_strAppPath, QStringLiteral("REMOTE ACCESS - password changed by telephone"));
    line.strNewPassword = QString();
    line.strNewPasswordConfirm = QString();
    line.nWrongEntries = 0;
    line.nSubState = 3021;
    PlayMent(3021);
}

void CCallThread::OnArsMenu()
{
    LineState& line = g_env.m_line;
    CallRecord& call = g_env.m_call;
    switch (call.chArsKey.load()) {
    case '#':
        line.nSubState = 3028;
        PlayMent(3028);
        break;
    case '1':
        call.bArsMoved = 0;
        SpeakMessageOrdinal();
        break;
    case '2':
    case '3': {
        const bool remove = call.chArsKey == '3';
        if (remove && !m_bArsPasswordGiven) {
            // Listening needs no password here, deleting does.
            m_chArsPendingKey = '3';
            line.nSubState = 3007;
            PlayMent(3007);
            return;
        }
        call.nArsMessageIndex += 1;
        call.bArsMoved = 1;
        DeleteVoiceMail(remove ? 101 : 100);
        if (call.nArsMessageCount <= call.nArsMessageIndex)
            PlayNoNextMessage();
        else
            SpeakMessageOrdinal();
        break;
    }
    default: break;
    }
}

void CCallThread::DeleteVoiceMail(int mode)
{
    const LONG id = g_env.m_call.lArsCallInfoID;
    if (id <= 0)
        return;
    CVMSInfoSet set;
    set.m_strFilter = QStringLiteral("CallInfoID = %1").arg(id);
    if (!set.Open()) {
        set.LogError(QStringLiteral("CCallThread::DeleteVoiceMail"));
        return;
    }
    // The changes go through the deferred writer: the caller goes on listening while a locked
    // database keeps them.
    if (!set.IsEOF()) {
        if (mode == 100) {
            DeferWrite({QStringLiteral("CCallThread::DeleteVoiceMail"),
                        QStringLiteral("UPDATE VmsInfo SET NotifiedTel = 3, NotifiedEmail = 3 WHERE CallInfoID = %1").arg(id),
                        {},
                        {}});
        } else if (mode == 101) {
            // Only a plain file name of the voice-mail folder is removed, once its row is gone.
            const QString name = GetPathFileName(set.m_WaveFile);
            const QString file = !name.isEmpty() && name == set.m_WaveFile ? theApp.GetVoiceMailPath() + u'/' + name : QString();
            DeferWrite({QStringLiteral("CCallThread::DeleteVoiceMail"),
                        QStringLiteral("DELETE FROM VmsInfo WHERE CallInfoID = %1").arg(id),
                        {},
                        [file] {
                            if (!file.isEmpty())
                                QFile::remove(file);
                        }});
        }
    }
    set.Close();
}
