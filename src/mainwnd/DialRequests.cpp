#include "mainwnd/DialRequests.h"

#include "core/GlobalEnv.h"
#include "core/MainWindowLink.h"
#include "core/VelmoraApp.h"
#include "mainwnd/CommandIds.h"
#include "mainwnd/DialNumberCombo.h"
#include "mainwnd/PrefixCombo.h"
#include "platform/ipc/Ipc.h"

#include <QtEndian>
#include <cstring>

namespace {

// The receiving handler only copies fields and posts, so the answer comes at once; a program
// that does not answer is not waited for without end.
constexpr int kSendTimeoutMs = 5000;
constexpr int kLanguageKorean = 18;

}   // namespace

QString WebtelWindowTitle() { return QStringLiteral("Velmora Webtel"); }

bool IsWebtelDialMode()
{
    return theApp.m_nLanguage == kLanguageKorean && theApp.m_fIButton != 0 && g_env.m_line.m_chStatusI == 'I';
}

bool SendWebtelDialRequest(const QString& number)
{
    const HWND target = vl::ipc::FindWindow(WebtelWindowTitle());
    if (target == 0)
        return false;
    bool ok = false;
    vl::ipc::SendCopyData(target, 0, MakeDialRequestRecord(DIALREQ_WEBTEL_DIAL, number), kSendTimeoutMs, &ok);
    return ok;
}

// ---- the main window's boxes

void CDialBoxesTarget::ShowPrefix(const QString& prefix) { m_prefixBox.setEditText(prefix); }

void CDialBoxesTarget::ShowNumber(const QString& number) { m_numberBox.setEditText(number); }

BOOL CDialBoxesTarget::AddNumber(const QString& number) { return m_numberBox.AddNumber(number); }

void CDialBoxesTarget::PostDialCommand() { m_window.PostCommand(BTN_SEND); }

// ---- receiver

CDialRequestReceiver::CDialRequestReceiver(vl::ipc::IpcWindow& endpoint, IDialRequestTarget& target)
    : m_endpoint(endpoint), m_target(target)
{
    m_endpoint.onCopyData = [this](ULONG_PTR dwData, const QByteArray& data) { return OnCopyData(dwData, data); };
}

// The handler captures this, so it is removed here; the endpoint must outlive the receiver.
CDialRequestReceiver::~CDialRequestReceiver() { m_endpoint.onCopyData = nullptr; }

LRESULT CDialRequestReceiver::OnCopyData(ULONG_PTR, const QByteArray& data)
{
    DialRequestFields request;
    if (!ReadDialRequest(data, &request))
        return 0;
    QString number = request.number;
    const QString& name = request.name;
    const QString& juminId = request.juminId;
    if (!request.prefix.isEmpty())
        g_env.m_tel.strPrfix = request.prefix;
    g_env.m_line.strDialName = name;
    g_env.m_line.strDialJuminID = juminId;

    const QString areaCode = g_env.m_tel.strLocalNo.get();
    if (!areaCode.isEmpty() && number.startsWith(areaCode))
        number = number.mid(areaCode.size());

    m_target.ShowPrefix(g_env.m_tel.strPrfix.get());
    m_target.ShowNumber(number);
    if (m_target.AddNumber(number))
        m_target.PostDialCommand();
    return 0;
}
