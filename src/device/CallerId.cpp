// The report object's caller-ID side: FSK and touch-tone forms into the caller display and the
// current call record.
#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "core/MainWindowLink.h"
#include "device/DeviceReport.h"
#include "device/ReportRecord.h"
#include "platform/msg/Clock.h"

#include <QStringDecoder>
#include <algorithm>

namespace {

// A negative length counts as an empty payload.
QString PayloadForLog(const BYTE* data, int length)
{
    return QString::fromLatin1(report::PayloadText(data, static_cast<std::size_t>(std::max(length, 0))));
}

// The text stands in for the number on the caller display. It holds no digit, bracket or hyphen,
// so CompleteCallerId stores an empty number in the call record while strDialNumber receives the
// whole text.
QString ReasonText(char reason)
{
    switch (reason) {
    case 'O': return QString::fromUtf8("발신번호수집불가");
    case 'P': return QString::fromUtf8("발신정보표시방지");
    case 'C': return QString::fromUtf8("공중전화");
    default: return QStringLiteral("UnKnown data");
    }
}

// A copy of the call record's values (the record itself is shared and not copyable).
struct CallSnapshot {
    // Take fills these by position, so the order here must match its list. A new field has to be
    // added here, in Take and in Restore, or a caller ID during a call would not put it back.
    int bLogIncoming, bIncoming, lCustomerID, nCallFlag, lArsCallInfoID;
    short nArsMessageCount, nArsMessageIndex, bArsMoved;
    char chArsKey;
    QString strNumber, strName;
    QDateTime tmStart, tmEnd;

    static CallSnapshot Take(const CallRecord& c)
    {
        return {c.bLogIncoming, c.bIncoming, c.lCustomerID, c.nCallFlag, c.lArsCallInfoID,
                c.nArsMessageCount, c.nArsMessageIndex, c.bArsMoved, c.chArsKey,
                c.strNumber.get(), c.strName.get(), c.tmStart.get(), c.tmEnd.get()};
    }
    void Restore(CallRecord& c) const
    {
        c.bLogIncoming = bLogIncoming;
        c.bIncoming = bIncoming;
        c.lCustomerID = lCustomerID;
        c.nCallFlag = nCallFlag;
        c.lArsCallInfoID = lArsCallInfoID;
        c.nArsMessageCount = nArsMessageCount;
        c.nArsMessageIndex = nArsMessageIndex;
        c.bArsMoved = bArsMoved;
        c.chArsKey = chArsKey;
        c.strNumber = strNumber;
        c.strName = strName;
        c.tmStart = tmStart;
        c.tmEnd = tmEnd;
    }
};

// The window pointer is loaded once, so the null test and the call use the same value. Without a
// main window nothing is shown.
void ShowCaller(const CGlobalEnv& env, const QString& dateTime, const QString& number, const QString& name)
{
    if (IMainWindow* w = env.m_pBackMainWnd.load())
        w->OnCallerID(dateTime, number, name);
}

}   // namespace

// Pure ASCII skips the decoder. Other bytes are read as CP949, and when Qt has no such codec or
// the bytes are malformed they become Latin-1, one character per byte, so the text is never lost
// to a decoding error.
QString TelephoneText(const std::string& bytes)
{
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) {
        QStringDecoder decoder("CP949");
        if (decoder.isValid()) {
            QString text = decoder(QByteArray::fromStdString(bytes));
            if (!decoder.hasError())
                return text;
        }
    }
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

int CDeviceReport::HeldLength() const
{
    std::lock_guard<std::mutex> g(m_messageLock);
    return static_cast<int>(m_message.length);
}

// Takes the message lock itself, so the caller must not hold it. The length is clamped to
// 0..kMessageCapacity before it reaches the decoder.
BOOL CDeviceReport::VerifyChecksum(int held)
{
    std::lock_guard<std::mutex> g(m_messageLock);
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(held, 0)), cid::kMessageCapacity);
    return cid::VerifyChecksum(m_message.message, n) ? TRUE : FALSE;
}

// The lock covers only the parsing. Fields holds its own copies of the bytes, so they are applied
// after the lock is released.
void CDeviceReport::ParseCallerId(int held)
{
    cid::Fields fields;
    {
        std::lock_guard<std::mutex> g(m_messageLock);
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(held, 0)), cid::kMessageCapacity);
        fields = cid::ParseMdmf(m_message.message, n);
    }
    ApplyFields(fields);
}

// Only fields present in the message are stored; for the others the earlier value stays. A reason
// other than 0 takes the place of the number, so 'P' shows its caption even though f.number is
// empty.
void CDeviceReport::ApplyFields(const cid::Fields& f)
{
    if (f.hasDateTime)
        m_strDateTime = TelephoneText(f.dateTime);
    if (f.hasNumber)
        m_strNumber = f.reason ? ReasonText(f.reason) : TelephoneText(f.number);
    if (f.hasName)
        m_strName = TelephoneText(f.name);
}

// Feeds one payload to the assembly and acts on the step that comes back. Step, length and type
// are copied under the lock, which is then released because VerifyChecksum and ParseCallerId lock
// the same non-recursive mutex. Nothing reaches the display or the call record before the step is
// Complete.
void CDeviceReport::OnCallerIdFsk(const BYTE* data, int length)
{
    const std::size_t n = static_cast<std::size_t>(std::max(length, 0));
    m_env.WriteStatusLog(QStringLiteral("CALLERID REPORT [%1]").arg(EscapeLogText(PayloadForLog(data, length))));
    bool dropped = false;
    cid::FskStep step;
    int held = 0;
    char type = 0;
    {
        std::lock_guard<std::mutex> g(m_messageLock);
        step = cid::FeedFsk(m_message, data, n, GetTickCount(), &dropped);
        held = static_cast<int>(m_message.length);
        type = m_message.type;
    }
    if (dropped)
        WriteLog(m_env.m_strAppPath, QStringLiteral("incomplete caller ID dropped after its time-out"));
    // A payload that does not belong to a caller ID is handled as command letters; another message
    // type is only logged. While waiting, the type character is already published to the line
    // state.
    switch (step) {
    case cid::FskStep::NotCallerId:
        CheckCommand(PayloadForLog(data, length), 0);
        return;
    case cid::FskStep::OtherType:
        WriteLog(m_env.m_strAppPath, PayloadForLog(data, length));
        return;
    case cid::FskStep::Waiting:
        m_env.m_line.m_chCallerIdType = type;
        return;
    case cid::FskStep::Complete:
        break;
    }
    m_env.m_line.m_chCallerIdType = type;
    // A wrong checksum is logged and the message is still decoded; ParseMdmf keeps within the held
    // bytes by itself.
    if (!VerifyChecksum(held))
        m_env.WriteStatusLog(QStringLiteral("CALLERID CHECKSUM ERROR"));
    ParseCallerId(held);
    ShowCaller(m_env, m_strDateTime, m_strNumber, m_strName);
    CompleteCallerId();
    std::lock_guard<std::mutex> g(m_messageLock);
    m_message.clear();
}

// This form arrives whole in one payload, so no assembly is needed. Call state, caller fields and
// display are emptied before the payload is examined, and so they are empty too when it turns out
// to be command letters.
void CDeviceReport::OnCallerIdDtmf(const BYTE* data, int length)
{
    const std::size_t n = static_cast<std::size_t>(std::max(length, 0));
    ResetCallState(m_env);
    m_env.ClearCallerId();
    m_strDateTime = QString();
    m_strNumber = QString();
    m_strName = QString();
    ShowCaller(m_env, {}, {}, {});
    // RingOn measures from this tick whether the first ring follows soon enough to belong to this
    // caller ID.
    m_dwRingEndTick = GetTickCount();

    char type = 0;
    std::string number;
    if (cid::ParseDtmf(data, n, &type, &number)) {
        m_env.m_line.m_chCallerIdType = type;
        m_strNumber = TelephoneText(number);
        ShowCaller(m_env, m_strDateTime, m_strNumber, m_strName);
        CompleteCallerId();
        // Tells RingOn that a caller is already known, so that the first ring need not wipe it.
        // Set after CompleteCallerId has filled the record.
        m_bDtmfBeforeRing = true;
        std::lock_guard<std::mutex> g(m_messageLock);
        m_message.clear();
    } else if (cid::StartsCallerId(data, n)) {
        WriteLog(m_env.m_strAppPath, PayloadForLog(data, length));
    } else {
        CheckCommand(PayloadForLog(data, length), 0);
    }
}

// Writes the current caller fields into the shared call record. The record gets digits, brackets
// and hyphens only, so "02) 123-4567" becomes "02)123-4567"; strDialNumber gets the number
// unfiltered.
void CDeviceReport::CompleteCallerId()
{
    CallRecord& call = m_env.m_call;
    const CallSnapshot saved = CallSnapshot::Take(call);
    const QString number = m_strNumber;
    QString digits;
    for (const QChar ch : number)
        if ((ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) || ch == QLatin1Char('(') || ch == QLatin1Char(')') || ch == QLatin1Char('-'))
            digits += ch;
    call.bLogIncoming = 1;
    call.strNumber = digits;
    m_env.m_line.strDialNumber = number;
    // A name of one single blank counts as no name.
    if (m_strName.get() == QLatin1String(" "))
        m_strName = QString();
    call.strName = m_strName.get();
    call.tmStart = vl::currentClock().localNow();
    // A caller ID that arrives during a call leaves that call's record as it was.
    if (m_env.m_line.m_chCallerIdType == '2')
        saved.Restore(call);
}
