#include "TextFit.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>

namespace velmora::test {
namespace {

// The text as drawn: a single '&' marks a shortcut and is not shown, "&&" shows one '&'.
QString WithoutMnemonics(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

int WidestLine(const QFontMetrics& fm, const QString& text)
{
    int widest = 0;
    for (const QString& line : text.split(u'\n'))
        widest = qMax(widest, fm.horizontalAdvance(line));
    return widest;
}

QString Describe(const QWidget* w)
{
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        name += u'#' + w->objectName();
    return name;
}

class Checker {
public:
    explicit Checker(const QWidget* window) : m_window(window) {}

    void Visit(const QWidget* w)
    {
        if (w != m_window && !w->isVisibleTo(m_window))
            return;
        if (InsideItemView(w))
            return;
        CutByParent(w);
        if (auto* label = qobject_cast<const QLabel*>(w))
            Label(label);
        else if (auto* box = qobject_cast<const QCheckBox*>(w))
            Indicator(box, QStyle::SE_CheckBoxContents);
        else if (auto* radio = qobject_cast<const QRadioButton*>(w))
            Indicator(radio, QStyle::SE_RadioButtonContents);
        else if (auto* push = qobject_cast<const QPushButton*>(w))
            PushButton(push);
        else if (auto* tool = qobject_cast<const QToolButton*>(w))
            ToolButton(tool);
        else if (auto* group = qobject_cast<const QGroupBox*>(w))
            GroupBox(group);
        else if (auto* combo = qobject_cast<const QComboBox*>(w))
            Combo(combo);
        else if (auto* spin = qobject_cast<const QAbstractSpinBox*>(w))
            SpinBox(spin);
        else if (auto* tabs = qobject_cast<const QTabBar*>(w))
            TabBar(tabs);
        else if (auto* header = qobject_cast<const QHeaderView*>(w))
            Header(header);
        else if (qobject_cast<const QTreeView*>(w) || qobject_cast<const QTableView*>(w))
            Cells(static_cast<const QAbstractItemView*>(w));
    }

    QStringList m_unfit;

private:
    bool InsideItemView(const QWidget* w) const
    {
        for (const QWidget* p = w->parentWidget(); p && p != m_window; p = p->parentWidget())
            if (auto* view = qobject_cast<const QAbstractItemView*>(p))
                if (w->parentWidget() == view->viewport() || view->viewport()->isAncestorOf(w))
                    return true;
        return false;
    }

    // A shown widget must lie inside its parent (the contents of scroll areas aside): a part
    // outside is not drawn, and widgets squeezed past their room overlap.
    void CutByParent(const QWidget* w)
    {
        const QWidget* parent = w->parentWidget();
        if (w->isWindow() || !parent || w->width() <= 0 || w->height() <= 0 ||
            qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()))
            return;
        if (!parent->rect().contains(w->geometry()))
            m_unfit << QStringLiteral("%1 at (%2,%3 %4x%5) is cut by its parent %6 (%7x%8)")
                           .arg(Describe(w))
                           .arg(w->x())
                           .arg(w->y())
                           .arg(w->width())
                           .arg(w->height())
                           .arg(Describe(parent))
                           .arg(parent->width())
                           .arg(parent->height());
        // A box of laid-out controls squeezed below its least width overlaps them (a control's
        // own least width may be a style's taste: its texts are measured instead).
        if (w->layout() && w->width() < w->minimumSizeHint().width() &&
            w->sizePolicy().horizontalPolicy() != QSizePolicy::Ignored)
            m_unfit << QStringLiteral("%1 is %2 wide, below its least width %3")
                           .arg(Describe(w))
                           .arg(w->width())
                           .arg(w->minimumSizeHint().width());
    }

    void Report(const QWidget* w, const QString& what, const QString& text, int need, int room)
    {
        if (need > room)
            m_unfit << QStringLiteral("%1 %2 \"%3\": needs %4 px, has %5").arg(Describe(w), what, text).arg(need).arg(room);
    }

    void Label(const QLabel* label)
    {
        QString text = label->text();
        if (text.isEmpty() || !label->pixmap().isNull())
            return;
        if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
            QTextDocument doc;
            doc.setHtml(text);
            text = doc.toPlainText();
        }
        if (label->buddy())
            text = WithoutMnemonics(text);
        const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
        const QFontMetrics fm = label->fontMetrics();
        if (label->wordWrap()) {
            Report(label, QStringLiteral("height"), text, label->heightForWidth(label->width()), label->height());
            return;
        }
        int indent = label->indent();
        if (indent < 0)
            indent = label->frameWidth() > 0 ? fm.horizontalAdvance(u'x') / 2 : 0;
        Report(label, QString(), text, WidestLine(fm, text), room.width() - indent);
        const int lines = int(text.count(u'\n')) + 1;
        Report(label, QStringLiteral("height"), text, fm.height() + (lines - 1) * fm.lineSpacing(), room.height());
    }

    void Indicator(const QAbstractButton* button, QStyle::SubElement contents)
    {
        const QString text = WithoutMnemonics(button->text());
        if (text.isEmpty())
            return;
        QStyleOptionButton opt;
        opt.initFrom(button);
        opt.text = text;
        opt.icon = button->icon();
        opt.iconSize = button->iconSize();
        const QRect room = button->style()->subElementRect(contents, &opt, button);
        int need = WidestLine(button->fontMetrics(), text);
        if (!opt.icon.isNull())
            need += opt.iconSize.width() + 4;
        Report(button, QString(), text, need, room.width());
    }

    void PushButton(const QPushButton* button)
    {
        const QString text = WithoutMnemonics(button->text());
        if (text.isEmpty())
            return;
        QStyleOptionButton opt;
        opt.initFrom(button);
        opt.text = text;
        opt.features = button->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
        if (button->menu())
            opt.features |= QStyleOptionButton::HasMenu;
        const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button);
        int need = WidestLine(button->fontMetrics(), text);
        if (!button->icon().isNull())
            need += button->iconSize().width() + 4;
        if (button->menu())
            need += button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &opt, button);
        Report(button, QString(), text, need, room.width());
    }

    void ToolButton(const QToolButton* button)
    {
        if (button->toolButtonStyle() == Qt::ToolButtonIconOnly || button->text().isEmpty())
            return;
        Report(button, QString(), WithoutMnemonics(button->text()), button->sizeHint().width(), button->width());
    }

    void GroupBox(const QGroupBox* group)
    {
        const QString title = WithoutMnemonics(group->title());
        if (title.isEmpty())
            return;
        QStyleOptionGroupBox opt;
        opt.initFrom(group);
        opt.text = title;
        opt.lineWidth = 1;
        opt.textAlignment = group->alignment();
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (group->isCheckable())
            opt.subControls |= QStyle::SC_GroupBoxCheckBox;
        if (group->isFlat())
            opt.features |= QStyleOptionFrame::Flat;
        const QRect label = group->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, group);
        Report(group, QStringLiteral("title"), title, label.left() + group->fontMetrics().horizontalAdvance(title),
               group->width());
    }

    void Combo(const QComboBox* combo)
    {
        QStyleOptionComboBox opt;
        opt.initFrom(combo);
        opt.editable = combo->isEditable();
        opt.frame = combo->hasFrame();
        opt.subControls = QStyle::SC_All;
        QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
        // An edit keeps 2 pixels each side and one for its cursor; a list box 1 pixel each side.
        int room = field.width() - (combo->isEditable() ? 5 : 2);
        const QFontMetrics fm = combo->fontMetrics();
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i) {
            texts << combo->itemText(i);
            if (!combo->itemIcon(i).isNull())
                room = qMin(room, field.width() - combo->iconSize().width() - 4);
        }
        if (combo->isEditable() && !texts.contains(combo->currentText()))
            texts << combo->currentText();
        for (const QString& text : texts)
            Report(combo, QStringLiteral("entry"), text, fm.horizontalAdvance(text), room);
    }

    void SpinBox(const QAbstractSpinBox* spin)
    {
        QStyleOptionSpinBox opt;
        opt.initFrom(spin);
        opt.buttonSymbols = spin->buttonSymbols();
        opt.frame = spin->hasFrame();
        opt.subControls = QStyle::SC_All;
        const QRect field = spin->style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxEditField, spin);
        QStringList texts{spin->text()};
        // A date or time box must also hold its widest value.
        if (auto* edit = qobject_cast<const QDateTimeEdit*>(spin))
            texts << edit->locale().toString(QDateTime(QDate(2027, 12, 28), QTime(23, 58, 58)), edit->displayFormat());
        for (const QString& text : texts)
            Report(spin, QString(), text, spin->fontMetrics().horizontalAdvance(text), field.width() - 4);
    }

    void TabBar(const QTabBar* bar)
    {
        QStringList captions;
        for (int i = 0; i < bar->count(); ++i)
            captions << bar->tabText(i);
        Report(bar, QStringLiteral("tabs"), captions.join(u'|'), bar->sizeHint().width(), bar->width());
    }

    void Header(const QHeaderView* header)
    {
        if (header->orientation() != Qt::Horizontal || !header->model())
            return;
        for (int section = 0; section < header->count(); ++section) {
            if (header->isSectionHidden(section) || header->sectionSize(section) <= 0)
                continue;
            const QString text = header->model()->headerData(section, Qt::Horizontal).toString();
            if (text.isEmpty())
                continue;
            Report(header, QStringLiteral("column %1").arg(section), text, header->sectionSizeHint(section),
                   header->sectionSize(section));
        }
    }

    void Cells(const QAbstractItemView* view)
    {
        if (!view->model())
            return;
        const auto* tree = qobject_cast<const QTreeView*>(view);
        const auto* table = qobject_cast<const QTableView*>(view);
        for (int column = 0; column < view->model()->columnCount(view->rootIndex()); ++column) {
            const bool hidden = tree ? tree->isColumnHidden(column) : table->isColumnHidden(column);
            const int width = tree ? tree->columnWidth(column) : table->columnWidth(column);
            if (hidden || width <= 0)
                continue;
            const int need = view->sizeHintForColumn(column);
            if (need > width)
                Report(view, QStringLiteral("cells of column %1").arg(column),
                       view->model()->headerData(column, Qt::Horizontal).toString(), need, width);
        }
    }

    const QWidget* m_window;
};

}   // namespace

QStringList UnfitTexts(const QWidget* window)
{
    Checker checker(window);
    checker.Visit(window);
    for (const QWidget* child : window->findChildren<QWidget*>())
        checker.Visit(child);
    return checker.m_unfit;
}

QString SaveScreenshot(QWidget* window, const QString& name)
{
    const QString folder = qEnvironmentVariable("VELMORA_SCREENSHOTS");
    if (folder.isEmpty())
        return {};
    QDir().mkpath(folder);
    window->show();
    window->raise();
    if (!QTest::qWaitForWindowExposed(window, 5000))
        return {};
    QTest::qWait(200);   // the window manager's frame and the first paint
    QPixmap picture;
    QScreen* screen = window->screen();
    if (screen && QGuiApplication::platformName() != QLatin1String("offscreen"))
        picture = screen->grabWindow(0, window->frameGeometry().x(), window->frameGeometry().y(),
                                     window->frameGeometry().width(), window->frameGeometry().height());
    if (picture.isNull())
        picture = window->grab();
    const QString path = folder + u'/' + name + QStringLiteral(".png");
    return picture.save(path) ? path : QString();
}

}   // namespace velmora::test
