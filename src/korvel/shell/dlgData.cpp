/*
 * Runs the modal dialog that edits the values of one command at one program step. dlgDataExe
 * parents it with dataDialogParent, and setupDataDialog fills a two-row header grid (step, axis,
 * command name and picture) and up to four rows of label, box and unit. exec then waits. OK runs
 * validateData, which checks the boxes with checkCommandValues and writes accepted values into
 * m_data from index 1 on; element 0 is read as the owning command's number. After exec the data is
 * kept in g_last for getTxtBoxData, and DialogAsker routes CommandDataAsker calls to these free
 * functions.
 */
#include "korvel/shell/dlgData.h"

#include "korvel/shell/commandpictures.h"
#include "korvel/shell/messages.h"
#include "shared/inifile.h"
#include "shared/numbers.h"
#include "shared/ui/captions.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("dlgData");

// Holds the data of the latest run, confirmed or not. After a cancel this is the array passed in,
// since m_data changes only once validation passes.
struct LastRun {
    ValueArray data;
} g_last;

// Reads key from section "dlgData" of the language file.
QString text(const char* key) {
    return langFile().GetINIStr(kSection, QLatin1String(key));
}

class DialogAsker : public CommandDataAsker {
public:
    // Forwards to the free functions, so the program window goes through the CommandDataAsker
    // interface and a test asker can replace this one.
    bool dlgDataExe(int axis, int step, int cmd, const ValueArray& Data) override {
        return ::dlgDataExe(axis, step, cmd, Data);
    }
    ValueArray getTxtBoxData() override { return ::getTxtBoxData(); }
};

} // namespace

// One asker for the program's lifetime, created on the first call.
CommandDataAsker& dataDialogAsker() {
    static DialogAsker asker;
    return asker;
}

// The dialog stands over the main window, also when the palette (a tool window of the main
// window) started it.
QWidget* dataDialogParent() {
    QWidget* w = QApplication::activeWindow();
    // Each tool window that has a parent is replaced by that parent's top-level window, until a
    // window of another type or one without a parent is reached. With no active window the result
    // is null.
    while (w != nullptr && w->windowType() == Qt::Tool && w->parentWidget() != nullptr)
        w = w->parentWidget()->window();
    return w;
}

bool dlgDataExe(int axis, int step, int cmd, const ValueArray& Data) {
    dlgData dlg(dataDialogParent());
    dlg.setupDataDialog(axis, step, cmd, Data);
    dlg.exec();
    g_last.data = dlg.data();
    // True only when OK passed validation; Cancel or the close box leave it false.
    return dlg.result();
}

ValueArray getTxtBoxData() {
    return g_last.data;
}

dlgData::dlgData(QWidget* parent) : QDialog(parent) {
    setObjectName(kSection);
    // Replaced by the language file's title in setupDataDialog.
    setWindowTitle(QString::fromUtf8("ﾀﾞｲｱﾛｸﾞ ｷｬﾌﾟｼｮﾝ"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);

    // A display-only 2 by 3 grid: with no focus, editing, selection or mouse input, Tab moves only
    // among the value boxes and the buttons.
    m_grdData = new QTableWidget(2, 3, this);
    m_grdData->setObjectName(QStringLiteral("grdData"));
    m_grdData->horizontalHeader()->hide();
    m_grdData->verticalHeader()->hide();
    m_grdData->setFocusPolicy(Qt::NoFocus);
    m_grdData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grdData->setSelectionMode(QAbstractItemView::NoSelection);
    m_grdData->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grdData->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grdData->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_fraData = new QGroupBox(QString::fromUtf8("データ"), this);
    m_fraData->setObjectName(QStringLiteral("fraData"));
    Captions::setTag(m_fraData, QStringLiteral("Cap001"));
    auto* grid = new QGridLayout(m_fraData);
    // Four fixed rows. Row i puts its label across both columns on grid row 2i, and its box and
    // unit side by side on row 2i + 1; the second value (i = 1) uses rows 2 and 3.
    for (int i = 0; i < 4; ++i) {
        m_lblData[i] = new QLabel(m_fraData);
        m_lblData[i]->setObjectName(QStringLiteral("lblData%1").arg(i + 1));
        m_txtData[i] = new QLineEdit(m_fraData);
        m_txtData[i]->setObjectName(QStringLiteral("txtData%1").arg(i + 1));
        m_txtData[i]->setAlignment(Qt::AlignRight);
        // Lets eventFilter select a box's text when the box takes focus.
        m_txtData[i]->installEventFilter(this);
        m_lblUnit[i] = new QLabel(m_fraData);
        m_lblUnit[i]->setObjectName(QStringLiteral("lblUnit%1").arg(i + 1));
        grid->addWidget(m_lblData[i], 2 * i, 0, 1, 2);
        grid->addWidget(m_txtData[i], 2 * i + 1, 0);
        grid->addWidget(m_lblUnit[i], 2 * i + 1, 1);
    }
    grid->setColumnStretch(0, 1);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("OKButton"));
    m_ok->setDefault(true);
    Captions::setTag(m_ok, QStringLiteral("Cap003"));
    m_cancel = new QPushButton(QString::fromUtf8("ｷｬﾝｾﾙ"), this);
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    Captions::setTag(m_cancel, QStringLiteral("Cap002"));
    connect(m_ok, &QPushButton::clicked, this, &dlgData::OKButton_Click);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grdData);
    layout->addWidget(m_fraData);
    layout->addLayout(buttons);
    // The dialog keeps its layout's size hint, so hiding value rows or the whole frame shrinks it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void dlgData::setupDataDialog(int axis, int step, int cmd, const ValueArray& Data) {
    m_axis = axis;
    m_step = step;
    m_cmd = cmd;
    m_data = Data;
    // Reset so that a run starts unconfirmed.
    m_result = false;

    setWindowTitle(text("Title001"));
    CaptionChange(this);

    m_grdData->setVisible(false);
    const QSize pic = CommandPictures::pictureSize();
    // Axes 1 to 3 name a text key. Any other axis gives an empty key and an empty cell rather than
    // a lookup.
    const char* axisKey = axis == 1 ? "Mes002" : axis == 2 ? "Mes003" : axis == 3 ? "Mes004" : "";
    const QString cells[2][3] = {
        {text("Mes001"), *axisKey ? text(axisKey) : QString(), text("Mes005")},
        {QStringLiteral("%1").arg(step - 1, 3, 10, QLatin1Char('0')), QString(), cmdName(cmd)}};
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(cells[r][c]);
            item->setTextAlignment(r == 1 && c == 2 ? Qt::AlignLeft | Qt::AlignVCenter
                                                    : Qt::AlignCenter);
            // The header row and the first column take the button colour.
            if (r == 0 || c == 0)
                item->setBackground(palette().button());
            m_grdData->setItem(r, c, item);
        }
    }
    showCommandIcon(cmd);
    // The designed widths, widened where a text of the language would be cut.
    auto fits = [this](int designed, int r, int c) {
        const int margin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this) + 4;
        const QString t = m_grdData->item(r, c)->text();
        return qMax(designed, m_grdData->fontMetrics().horizontalAdvance(t) + margin);
    };
    m_grdData->setColumnWidth(
        0, qMax(fits(twipsToPixelsX(800, this), 0, 0), fits(twipsToPixelsX(800, this), 1, 0)));
    // Only the header text is measured here, since row 1 of this column holds just the picture.
    m_grdData->setColumnWidth(1, fits(pic.width() + twipsToPixelsX(20, this), 0, 1));
    m_grdData->setColumnWidth(
        2, qMax(fits(twipsToPixelsX(3300, this), 0, 2), fits(twipsToPixelsX(3300, this), 1, 2)));
    m_grdData->setRowHeight(1, pic.height() + twipsToPixelsY(30, this));
    // The grid's size is its widths and heights plus the frame on both sides, so every cell shows
    // with the scroll bars off.
    const int frame = 2 * m_grdData->frameWidth();
    m_grdData->setFixedSize(m_grdData->columnWidth(0) + m_grdData->columnWidth(1) +
                                m_grdData->columnWidth(2) + frame,
                            m_grdData->rowHeight(0) + m_grdData->rowHeight(1) + frame);
    m_grdData->setVisible(true);

    for (int i = 0; i < 4; ++i) {
        m_lblData[i]->setVisible(false);
        m_txtData[i]->setVisible(false);
        m_lblUnit[i]->setVisible(false);
    }
    m_count = 0;
    // Commands with no labels hide the frame. m_count stays 0, so validateData reads no boxes.
    if (commandField(cmd, CommandField::Labels).isEmpty()) {
        m_fraData->setVisible(false);
    } else {
        fillValueRows();
        m_fraData->setVisible(true);
    }
}

void dlgData::showCommandIcon(int cmd) {
    QTableWidgetItem* item = m_grdData->item(1, 1);
    item->setData(Qt::DecorationRole, cmd == 0 ? QPixmap() : CommandPictures::picture(cmd));
}

void dlgData::fillValueRows() {
    // Clamped to 0..4 because there are only four rows.
    const int n = qBound(0, cmdValueCount(m_cmd), 4);
    QStringList names = commandField(m_cmd, CommandField::Labels).split(QLatin1Char(','));
    QStringList units = commandField(m_cmd, CommandField::Units).split(QLatin1Char(','));
    // Padding gives blank labels or units when the lists are shorter than the value count, instead
    // of indexing past their end.
    while (names.size() < n)
        names.append(QString());
    while (units.size() < n)
        units.append(QString());
    m_count = n;
    for (int i = 1; i <= n; ++i) {
        m_lblData[i - 1]->setText(names[i - 1]);
        m_lblData[i - 1]->setVisible(true);
        m_lblUnit[i - 1]->setText(units[i - 1]);
        m_lblUnit[i - 1]->setVisible(true);
        m_txtData[i - 1]->setAlignment(Qt::AlignRight);
        // Value i sits at index i, after element 0. An array of size i or less lacks it: for two
        // values and size 2, box 2 stays empty and the message is shown.
        if (m_data.size() - 1 < i) {
            // The message names the command held in element 0, or nothing when that number is out
            // of range.
            const int owner = static_cast<int>(Numbers::numericValue(m_data.value(0)));
            showMessage(Msg::ValueArrayShort,
                        owner >= Cmd::First && owner <= Cmd::Last ? cmdName(owner) : QString());
            m_txtData[i - 1]->clear();
        } else {
            m_txtData[i - 1]->setText(m_data[i].trimmed());
        }
        m_txtData[i - 1]->setVisible(true);
    }
}

bool dlgData::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            QTimer::singleShot(0, box, &QLineEdit::selectAll);
    }
    return QDialog::eventFilter(watched, event);
}

void dlgData::focusBox(int box) {
    // box counts from 1, as in CommandValuesCheck::index.
    m_txtData[box - 1]->setFocus(Qt::OtherFocusReason);
    m_txtData[box - 1]->selectAll();
}

void showValuesRefusal(int cmd, const CommandValuesCheck& c) {
    const QStringList names = commandField(cmd, CommandField::Labels).split(QLatin1Char(','));
    // value() gives an empty name for an index outside the labels.
    const QString name = names.value(c.index - 1);
    using Fault = CommandValuesCheck::Fault;
    switch (c.fault) {
    case Fault::None:
        break;
    case Fault::CommentComma:
        // The file format and the cell text would lose the rest: the message says why.
        showKeyedMessage(MsgKey::CommentComma, name, MsgIcon::Critical);
        break;
    case Fault::NotSettable:
        showMessage(Msg::ParamNotSettable, name);
        break;
    case Fault::SpeedOrder:
        // The speed-order fault names a fixed dialog text, not one value.
        showMessage(Msg::ValueRefused, text("Mes006"));
        break;
    case Fault::Missing:
    case Fault::TextTooLong:
    case Fault::OutOfRange:
    case Fault::ParameterValue:
        showMessage(Msg::ValueRefused, name);
        break;
    }
}

bool dlgData::validateData() {
    // Commands with no values pass unchecked, and m_data is left as it was.
    if (cmdValueCount(m_cmd) == 0)
        return true;
    QStringList boxes;
    for (int i = 1; i <= m_count; ++i)
        boxes << m_txtData[i - 1]->text();
    // Only the m_count visible boxes are checked.
    const CommandValuesCheck c = checkCommandValues(m_cmd, boxes, ValueSource::DataDialog);
    if (!c.passed()) {
        showValuesRefusal(m_cmd, c);
        focusBox(c.index);
        return false;
    }
    // Pads so that each checked value has slot i. With m_count 3 and size 2, the array grows to 4.
    while (m_data.size() < m_count + 1)
        m_data.append(QString());
    for (int i = 1; i <= c.values.size() && i < m_data.size(); ++i)
        m_data[i] = c.values.at(i - 1);
    return true;
}

void dlgData::OKButton_Click() {
    if (!validateData())
        return;
    m_result = true;
    // Set before accept, so result() read after exec reports the confirmation.
    accept();
}
