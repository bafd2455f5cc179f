#include "settings/PasswordDlg.h"

#include "core/GlobalEnv.h"
#include "platform/strings/StringTable.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QVBoxLayout>

CPasswordDlg::CPasswordDlg(QWidget* parent) : QDialog(parent), m_edit(new QLineEdit(this))
{
    setWindowTitle(vl::strings::DialogText(IDD, 0));
    m_edit->setObjectName("edit1001");
    m_edit->setEchoMode(QLineEdit::Password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
    // The stored password is the one that counts from here on.
    g_env.m_strAdminPassword = g_env.LoadAdminPassword();
}

void CPasswordDlg::accept()
{
    // Copied before the base call ends exec(), so the caller finds the text as soon as exec()
    // returns.
    m_strEnteredPassword = m_edit->text();
    QDialog::accept();
}

bool CPasswordDlg::MayOpenSettings(int language, const std::function<std::optional<QString>()>& ask)
{
    if (language != 22)
        return true;
    // ask() has to run before the comparison, because building the prompt reloads the password
    // that the next line reads. A cancelled prompt gives nullopt and so refuses.
    const std::optional<QString> entered = ask();
    return entered && *entered == g_env.m_strAdminPassword.get();
}

bool CPasswordDlg::MayOpenSettings(int language, QWidget* parent)
{
    return MayOpenSettings(language, [parent]() -> std::optional<QString> {
        CPasswordDlg dlg(parent);
        if (dlg.exec() != QDialog::Accepted)
            return std::nullopt;
        return dlg.m_strEnteredPassword;
    });
}
