#include "messaging/MailSend.h"

#include "core/GlobalEnv.h"
#include "core/VelmoraApp.h"
#include "platform/strings/StringTable.h"

#include <QProgressBar>

namespace {

constexpr unsigned kResultTextBase = 61596;
constexpr int kLastResultText = 26;

// Every call in the order the mail layer expects; the first refused value stops the set-up.
bool SetUp(vl::mail::SmtpMail& mail, const MailRequest& r)
{
    using namespace vl::mail;
    if (!mail.SetMailServer(g_env.m_mail.SMTPAddr.get()) || !mail.SetFromAddr(theApp.m_strEmail.get()))
        return false;
    if (g_env.m_mail.fESMTPUse.load()) {
        if (!mail.SetAuthMode(kAuthLogin) || !mail.SetAccount(g_env.m_mail.ESMTPId.get()) ||
            !mail.SetPassword(g_env.m_mail.ESMTPPwd.get()))
            return false;
    }
    for (const MailRecipient& to : r.recipients)
        if (!mail.AddRecipient(QString(), to.address, to.kind))
            return false;
    if (r.mimeSettings && (!mail.SetHeaderEncoding(1) || !mail.SetMessageFormat(QStringLiteral("MIME"))))
        return false;
    if (!mail.SetSubject(r.subject) || !mail.SetBodyText(r.body))
        return false;
    for (const MailAttachment& a : r.attachments)
        if (!mail.AddAttachment(a.path, a.option))
            return false;
    if (r.progress && !mail.SetProgressCallback(r.progress, r.progressUser))
        return false;
    if ((r.replyTimeout > 0 && !mail.SetTimeout(r.replyTimeout)) || !mail.SetTotalTimeout(r.totalTimeout))
        return false;
    return true;
}

}   // namespace

MailOutcome SendMailRequest(const MailRequest& request)
{
    // The component needs no per-thread library start here; it is made and released around
    // this one send.
    MailOutcome outcome;
    std::unique_ptr<vl::mail::SmtpMail> mail = vl::mail::SmtpMail::Create();
    if (!mail || !SetUp(*mail, request))
        return outcome;
    outcome.result = mail->Send();
    outcome.completed = true;
    outcome.reply = mail->LastServerReply();
    outcome.replyCode = mail->LastReplyCode();
    return outcome;
}

QString MailResultText(int result)
{
    // Result 26 loads string 61622; 0, -1 and 27 fall back to 1 and load 61597.
    const int n = result >= 1 && result <= kLastResultText ? result : 1;
    return vl::strings::LoadString(kResultTextBase + unsigned(n));
}

int MailProgressToBar(void* progressBar, std::int64_t sent, std::int64_t total)
{
    auto* bar = static_cast<QProgressBar*>(progressBar);
    // Multiplying first keeps the fraction: 1500 of 4000 gives 37, while dividing first would give
    // 0.
    if (bar && total > 0)
        bar->setValue(int(sent * 100 / total));
    return 1;
}
