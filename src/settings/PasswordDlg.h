#pragma once
#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

class QLineEdit;

// The administrator-password prompt that guards the settings with the Brazilian Portuguese
// language setting.
class CPasswordDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 461,
           IDC_PASSWORD = 1001 };
    explicit CPasswordDlg(QWidget* parent = nullptr);

    QString m_strEnteredPassword;

    QLineEdit* passwordEdit() const { return m_edit; }

    // Whether the settings sheet may open: other languages always; language 22 only after the
    // prompt was closed with OK on exactly the password in use. `ask` shows the prompt and gives
    // the entered text, or nothing when it was cancelled.
    static bool MayOpenSettings(int language, const std::function<std::optional<QString>()>& ask);
    static bool MayOpenSettings(int language, QWidget* parent);

    void accept() override;

private:
    QLineEdit* m_edit;
};
