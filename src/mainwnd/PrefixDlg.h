#pragma once
#include "data/MessageSets.h"
#include "platform/WinTypes.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// Which of "등록", "삭제" and "저장" a state of the prefix dialog enables.
struct PrefixButtons {
    bool add, remove, save;
    bool operator==(const PrefixButtons&) const = default;
};
enum PrefixDlgState {
    kPrefixNew = 0,          // a new entry, nothing typed
    kPrefixChanged = 1,      // something changed
    kPrefixSelected = 2,     // a row selected, unchanged
    kPrefixNoSelection = 3   // nothing selected
};
PrefixButtons PrefixButtonsFor(int state);

// Registers, edits and deletes the outside-line prefixes (MRUInfo rows with Flag 2). Modal;
// each opening reads the rows afresh, and saving or deleting keeps it open.
class CPrefixDlg : public QDialog {
    Q_OBJECT
public:
    enum {
        IDD = 405,
        IDC_PREFIX = 1001,
        IDC_CONTENT = 1002,
        IDC_LIST = 1300,
        IDC_NEW = 1036,
        IDC_DELETE = 1037,
        IDC_DEFAULT = 1043,
        kPrefixLimit = 10,
        kContentLimit = 50,
    };

    explicit CPrefixDlg(QWidget* parent = nullptr);
    ~CPrefixDlg() override;

    void OnNew();      // "등록"
    void OnSave();     // "저장"
    void OnDelete();   // "삭제"

    int GetState() const { return m_nState; }
    QLineEdit* PrefixEdit() const { return m_editPrefix; }
    QLineEdit* ContentEdit() const { return m_editContent; }
    QTreeWidget* List() const { return m_list; }
    QPushButton* NewButton() const { return m_btnNew; }
    QPushButton* SaveButton() const { return m_btnSave; }
    QPushButton* DeleteButton() const { return m_btnDelete; }
    QPushButton* CloseButton() const { return m_btnClose; }

    QString m_strPrefix, m_strContent;
    int m_nMode = 0;   // 0 new entry, 1 editing the selected entry
    int m_nSel = -1;   // the selected list row
    QString m_strLoadedPrefix, m_strLoadedContent;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillList();
    void SetState(int state);
    void OnListSelect();   // the list's click, right-click or key, handled after the list's own
    void OnPrefixEdited();
    void OnContentEdited();
    LONG SelectedId() const;
    void SelectRowById(LONG id);

    CMruSet m_rsMru;
    int m_nState = kPrefixNoSelection;
    QLineEdit* m_editPrefix = nullptr;
    QLineEdit* m_editContent = nullptr;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_btnNew = nullptr;
    QPushButton* m_btnSave = nullptr;
    QPushButton* m_btnDelete = nullptr;
    QPushButton* m_btnClose = nullptr;
    QCheckBox* m_checkDefault = nullptr;
};
