#include "device/UsbDevice.h"
#include "core/CallSteps.h"
#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "core/VelmoraApp.h"
#include "device/DeviceMessages.h"
#include "device/DeviceReport.h"
#include "device/ReportRecord.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstring>

std::atomic<CUsbDevice*> g_pUsbDevice{nullptr};

namespace {

bool ProtocolAtLeast3(const CGlobalEnv& env) { return env.m_strProtocolVer.get() >= QLatin1String("3.0"); }

void LogDaily(const CGlobalEnv& env, const QString& text) { WriteLog(env.m_strAppPath, text); }

}   // namespace

CDeviceReport& CUsbDevice::Report() const { return m_pReport ? *m_pReport : g_deviceReport; }

CGlobalEnv& CUsbDevice::Env() const { return Report().Env(); }

void CUsbDevice::ExpectOwnLineTaken() { Report().ExpectOwnLineTaken(); }

CUsbDevice::CUsbDevice() { g_pUsbDevice = nullptr; }

CUsbDevice::~CUsbDevice()
{
    // A callback must never reach a destroyed object.
    CUsbDevice* self = this;
    // Clears the pointer only while it still names this object, so another device that has since
    // been opened stays registered. The copy is needed because a failed exchange writes the
    // current value into its first argument.
    g_pUsbDevice.compare_exchange_strong(self, nullptr);
}

BOOL CUsbDevice::Open(CDeviceReport* report)
{
    g_pUsbDevice = this;
    m_pReport = report ? report : &g_deviceReport;
    // The telephone opened now may be another one (plugged in again, or another model): its
    // version, protocol, line state and mode come from its own first reports.
    m_strVersion = QString();
    Env().m_strProtocolVer = QStringLiteral("1.0");
    m_pReport->m_bFirstQuery = 1;
    m_pReport->m_bFirstModeText = 1;
    // The library's log is the process's own, like the library.
    vl::usbload::SetLogHandler([](const QString& text) { LogDaily(g_env, text); });
    return CPIPERInit(0, &CUsbDevice::DeviceCallback) == 0 ? TRUE : FALSE;
}

void CUsbDevice::Close() { CPIPERDeinit(0); }

int CUsbDevice::SendCommand(char c, BYTE kind)
{
    const BYTE frame[3] = {kind, 1, static_cast<BYTE>(c)};
    // Only letter frames: a gain byte that happens to equal 'P' is not a hook command.
    if (kind == DEVCMD_LETTER && (c == 'P' || c == 'p') && ProtocolAtLeast3(Env())) {
        QueryStatus(kQueryWaitMs);   // a time-out is no error: the letter is sent then
        if (Env().m_line.m_chStatusP == c)
            return 1;   // the line is already in that state
    }
    return CPIPERSetDeviceState(frame, 3);
}

int CUsbDevice::SendData(const BYTE* data, int count, BYTE kind, BYTE prefix)
{
    count = std::max(count, 0);
    if (kind == DEVCMD_LETTER) {
        int rc = 0;
        for (int i = 0; i < count; ++i) {
            const BYTE frame[3] = {DEVCMD_LETTER, 1, data[i]};
            rc = CPIPERSetDeviceState(frame, 3);
        }
        return rc;
    }
    BYTE frame[kDataFrameSize] = {};
    frame[0] = kind;
    int n = 0;
    if (ProtocolAtLeast3(Env())) {
        const int digits = std::min(count, static_cast<int>(kDataFrameSize) - 3);
        frame[2] = prefix;
        if (digits > 0)
            std::memcpy(frame + 3, data, static_cast<std::size_t>(digits));
        n = digits + 1;
    } else {
        n = std::min(count, static_cast<int>(kDataFrameSize) - 2);
        if (n > 0)
            std::memcpy(frame + 2, data, static_cast<std::size_t>(n));
    }
    frame[1] = static_cast<BYTE>(n);
    return CPIPERSetDeviceState(frame, static_cast<UINT>(2 + n));
}

bool CUsbDevice::QueryStatus(std::uint32_t ms)
{
    const std::uint32_t seen = m_nQueryReports;
    const BYTE query[3] = {DEVCMD_LETTER, 1, '?'};
    CPIPERSetDeviceState(query, 3);
    return AwaitQueryReport(seen, ms);
}

bool CUsbDevice::AwaitQueryReport(std::uint32_t seen, std::uint32_t ms)
{
    // On the library's own thread the answer cannot come while we wait.
    if (vl::usbload::IsReportThread())
        return false;
    const bool uiThread = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::unique_lock<std::mutex> lock(m_queryLock);
    while (m_nQueryReports == seen) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        if (uiThread) {
            // Keep serving the UI thread's own work meanwhile (the report may send to it).
            lock.unlock();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            lock.lock();
            m_queryAnswered.wait_for(lock, std::min(left, std::chrono::milliseconds(10)));
        } else {
            m_queryAnswered.wait_for(lock, left);
        }
    }
    return true;
}

void CUsbDevice::DeviceCallback(tagCbParams* params)
{
    // Loaded once, so the null test and the call use the same pointer even if another thread
    // changes the global in between.
    CUsbDevice* self = g_pUsbDevice;
    if (!self || !params)
        return;
    self->HandleReport(reinterpret_cast<const BYTE*>(params), sizeof(tagCbParams));
}

void CUsbDevice::HandleReport(const BYTE* bytes, std::size_t size)
{
    report::Record r;
    if (!report::ReadRecord(bytes, size, &r)) {
        LogDaily(Env(), QStringLiteral("telephone report dropped: %1 bytes do not hold its length").arg(size));
        return;
    }
    CDeviceReport* rep = &Report();
    LineState& line = Env().m_line;
    switch (r.event) {
    case CB_COMMAND_REPORT: {
        const QString text = QString::fromLatin1(report::PayloadText(r.payload, r.length));
        line.nReportMode = 0;
        LogDaily(Env(), LoggableReportText(text, line));
        rep->CheckCommand(text, 0);
        break;
    }
    case CB_COMMAND_REPORT_NOLOG:
        line.nReportMode = 0;
        rep->CheckCommand(QString::fromLatin1(report::PayloadText(r.payload, r.length)), CB_COMMAND_REPORT_NOLOG);
        break;
    case CB_QUERY_REPORT:
        HandleQueryReport(r.payload, r.length);
        break;
    case CB_CALLERID_REPORT:
        if (theApp.m_nLanguage == 22)
            rep->OnCallerIdDtmf(r.payload, static_cast<int>(r.length));
        else
            rep->OnCallerIdFsk(r.payload, static_cast<int>(r.length));
        break;
    case CB_CALLERID_FSK_REPORT:
        rep->OnCallerIdFsk(r.payload, static_cast<int>(r.length));
        break;
    case CB_VERSION_REPORT:
        HandleVersionReport(r.payload, r.length);
        break;
    case CB_DEVICE_REMOVED:
        rep->PostDeviceRemoved();
        break;
    default:
        break;   // not ours
    }
}

void CUsbDevice::HandleQueryReport(const BYTE* payload, std::size_t length)
{
    CDeviceReport* rep = &Report();
    const bool first = rep->m_bFirstQuery;
    const std::size_t textLength = Env().m_strProtocolVer.get() == QLatin1String("1.0") ? report::kStatusShort : report::kStatusLong;
    report::Query q;
    if (!report::ReadQuery(payload, length, first, textLength, &q)) {
        LogDaily(Env(), QStringLiteral("telephone query report dropped: %1 bytes are too few").arg(length));
        return;
    }
    DeviceInfo& dev = Env().m_device;
    if (first) {
        const bool star = q.deviceLetters == "*D";
        const bool kd = q.deviceLetters == "KD";
        if (star) {
            Env().m_strProtocolVer = QStringLiteral("2.0");
            dev.strFlashTime = QStringLiteral("H%1").arg(q.flashTime, 2, 16, QLatin1Char('0'));
        } else if (kd) {
            Env().m_strProtocolVer = QStringLiteral("3.0");
        }
        dev.strCidMode = q.cidMode == 'c' ? QStringLiteral("Disable") : QStringLiteral("Enable");
        if (star || kd) {
            dev.strCountryCode = QString::fromLatin1(q.country);
            dev.strDeviceVersion = QString::fromLatin1(q.deviceLetters);
        }
        dev.strDriverVersion = QString::fromLatin1(q.driverVersion);
    }
    dev.strDtmfGain = QStringLiteral("%1").arg(q.gain, 2, 10, QLatin1Char('0'));
    Env().SaveDeviceInfo();
    Env().m_line.nReportMode = REPORT_MODE_QUERY;
    rep->CheckCommand(QString::fromLatin1(q.statusText), 0);
    Env().m_line.nReportMode = 0;
    // Counted once interpreted: a waiter that sees the count sees the status letters too.
    {
        std::lock_guard<std::mutex> lock(m_queryLock);
        ++m_nQueryReports;
    }
    m_queryAnswered.notify_all();
}

void CUsbDevice::HandleVersionReport(const BYTE* payload, std::size_t length)
{
    const QString version = QString::fromLatin1(report::PayloadText(payload, length));
    m_strVersion = version;
    Env().WriteStatusLog(QStringLiteral("VERSION [%1]").arg(EscapeLogText(version)));
    const QString model = version.left(8);
    if (model.compare(QLatin1String("VLMR0802"), Qt::CaseInsensitive) == 0)
        Env().m_strProtocolVer = QStringLiteral("3.0");
    else if (model.compare(QLatin1String("VLMR0804"), Qt::CaseInsensitive) == 0)
        Env().m_strProtocolVer = QStringLiteral("3.1");
}
