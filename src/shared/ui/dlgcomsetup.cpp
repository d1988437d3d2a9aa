/*
 * Builds and runs the serial-port settings dialog: five radio-button groups for port, speed,
 * parity, data bits and stop bits, plus Reset, OK and Cancel buttons. Each group writes the id of
 * its newly checked button into the matching field of the working copy m_work. The shared
 * SerialSettings object is not changed until OK. loadSettings refreshes the title, the captions,
 * which ports are enabled, their tool tips and the checked buttons; both the constructor and
 * ShowDialog call it. OK stores the copy, warns if it could not be saved, applies it and closes
 * the dialog.
 */
#include "shared/ui/dlgcomsetup.h"

#include "shared/inifile.h"
#include "shared/messagebox.h"
#include "shared/portfailure.h"
#include "shared/portmap.h"
#include "shared/ui/captions.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPortInfo>
#include <QVBoxLayout>

namespace {
// The language-file section that holds the dialog's title and captions.
const QString Section = QStringLiteral("dlgComSetup");
}

// m_com is the settings object the dialog reads from and, on OK, writes to; windowName becomes the
// object name.
dlgComSetup::dlgComSetup(SerialSettings& com, QWidget* parent, const QString& windowName)
    : QDialog(parent), m_com(com) {
    setObjectName(windowName);
    // Removes the title-bar help button and keeps every other flag.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    // One caption for each port, COM1 up to ComCode::PortCount, so that the button with id n
    // stands for port n.
    QStringList ports;
    for (int n = 1; n <= ComCode::PortCount; ++n)
        ports << QStringLiteral("COM%1").arg(n);
    QGroupBox* fraPort = makeGroup(QStringLiteral("fraPort"), QStringLiteral("Cap001"), &m_grpPort,
                                   &m_optPort, ports, {}, &ComSettings::port, 4);
    QGroupBox* fraBps =
        makeGroup(QStringLiteral("fraBps"), QStringLiteral("Cap002"), &m_grpBps, &m_optBps,
                  {QStringLiteral("4800"), QStringLiteral("9600"), QStringLiteral("19200"),
                   QStringLiteral("38400")},
                  {}, &ComSettings::speed, 4);
    // Parity is the only group whose options carry their own caption tags; the other groups pass
    // an empty tag list.
    QGroupBox* fraParity =
        makeGroup(QStringLiteral("fraParity"), QStringLiteral("Cap003"), &m_grpParity, &m_optParity,
                  {QStringLiteral("なし"), QStringLiteral("偶数"), QStringLiteral("奇数")},
                  {QStringLiteral("Cap004"), QStringLiteral("Cap005"), QStringLiteral("Cap006")},
                  &ComSettings::parity, 3);
    QGroupBox* fraData =
        makeGroup(QStringLiteral("fraData"), QStringLiteral("Cap007"), &m_grpData, &m_optData,
                  {QStringLiteral("7"), QStringLiteral("8")}, {}, &ComSettings::dataBits, 2);
    QGroupBox* fraStop =
        makeGroup(QStringLiteral("fraStop"), QStringLiteral("Cap008"), &m_grpStop, &m_optStop,
                  {QStringLiteral("1"), QStringLiteral("2")}, {}, &ComSettings::stopBits, 2);

    m_comReset = new QPushButton(QStringLiteral("規定値へ戻す"), this);
    m_comReset->setObjectName(QStringLiteral("comReset"));
    Captions::setTag(m_comReset, QStringLiteral("Cap009"));
    m_cmdOk = new QPushButton(QStringLiteral("OK"), this);
    m_cmdOk->setObjectName(QStringLiteral("cmdOk"));
    m_cmdOk->setDefault(true);
    Captions::setTag(m_cmdOk, QStringLiteral("Cap010"));
    m_cmdCancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    Captions::setTag(m_cmdCancel, QStringLiteral("Cap011"));
    // Cancel only rejects, so m_com is left untouched; only OK writes to it.
    connect(m_comReset, &QPushButton::clicked, this, &dlgComSetup::onReset);
    connect(m_cmdOk, &QPushButton::clicked, this, &dlgComSetup::onOk);
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Data bits and stop bits share one row. Reset sits on the left and OK and Cancel on the
    // right, with a stretch between them.
    auto* lines = new QHBoxLayout;
    lines->addWidget(fraData);
    lines->addWidget(fraStop);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_comReset);
    buttons->addStretch();
    buttons->addWidget(m_cmdOk);
    buttons->addWidget(m_cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fraPort);
    layout->addWidget(fraBps);
    layout->addWidget(fraParity);
    layout->addLayout(lines);
    layout->addLayout(buttons);

    // The groups are filled here, so the dialog is already set up before ShowDialog is first
    // called.
    loadSettings();
}

// Makes a titled frame of radio buttons laid out in a grid of `columns` columns, stores its button
// group in *group and appends the buttons to *buttons. Slot 0 of *buttons is a null placeholder,
// so option i has id i+1 and sits at buttons[i+1]. For speed, 9600 has id 2 and is buttons[2].
// Checking a button writes its id into the m_work field that `field` points to.
QGroupBox* dlgComSetup::makeGroup(const QString& name, const QString& tag, QButtonGroup** group,
                                  QVector<QRadioButton*>* buttons, const QStringList& captions,
                                  const QStringList& tags, qint16 ComSettings::*field,
                                  int columns) {
    auto* frame = new QGroupBox(this);
    frame->setObjectName(name);
    Captions::setTag(frame, tag);
    *group = new QButtonGroup(this);
    auto* grid = new QGridLayout(frame);
    buttons->append(nullptr); // option i stands for index i
    for (int i = 0; i < captions.size(); ++i) {
        auto* opt = new QRadioButton(captions.at(i), frame);
        // The name drops the frame's first three letters: "fraBps" gives optBps1, optBps2 and so
        // on.
        opt->setObjectName(name.mid(3).prepend(QStringLiteral("opt")) + QString::number(i + 1));
        // Tags are optional, and options beyond the end of the list get none.
        if (i < tags.size())
            Captions::setTag(opt, tags.at(i));
        (*group)->addButton(opt, i + 1);
        // Buttons fill the grid row by row: with 4 columns, index 5 goes to row 1, column 1.
        grid->addWidget(opt, i / columns, i % columns);
        buttons->append(opt);
    }
    // Unchecking the previous button also reports, but only the newly checked id is written.
    connect(*group, &QButtonGroup::idToggled, this, [this, field](int id, bool checked) {
        if (checked)
            m_work.*field = static_cast<qint16>(id);
    });
    return frame;
}

// Builds the tool tip for port n: the device path from PortMap, then the description and
// manufacturer that QSerialPortInfo reports for that path. Each item goes on its own line and is
// left out when empty.
QString dlgComSetup::portToolTip(int n) {
    const QString device = PortMap::devicePath(n);
    QStringList lines{device};
    const QSerialPortInfo info(device);
    if (!info.description().isEmpty())
        lines << info.description();
    if (!info.manufacturer().isEmpty())
        lines << info.manufacturer();
    return lines.join(QLatin1Char('\n'));
}

void dlgComSetup::loadSettings() {
    // Set to 0, which matches no button, so m_work.port becomes nonzero only when a port button is
    // checked below.
    m_work.port = 0;
    setWindowTitle(langFile().GetINIStr(Section, QStringLiteral("Title001")));
    CaptionSet(this, Section);
    for (int n = 1; n <= ComCode::PortCount; ++n) {
        // A port that cannot be used stays listed but is disabled.
        const bool usable = m_com.isPortUsable(static_cast<qint16>(n));
        m_optPort[n]->setEnabled(usable);
        // A greyed-out port says why it could not be opened.
        QString tip = portToolTip(n);
        const QString why =
            usable ? QString() : PortFailure::reasonText(m_com.portFailure(static_cast<qint16>(n)));
        if (!why.isEmpty())
            tip += QLatin1Char('\n') + why;
        m_optPort[n]->setToolTip(tip);
    }
    const ComSettings current = m_com.getComSettings();
    // A group left without a selection keeps none; exclusivity would forbid unchecking.
    m_grpPort->setExclusive(false);
    for (int n = 1; n <= ComCode::PortCount; ++n)
        m_optPort[n]->setChecked(false);
    m_grpPort->setExclusive(true);
    // QVector::value returns nullptr for an index outside the vector, so a stored value that has
    // no button leaves that group unchanged.
    if (QRadioButton* b = m_optPort.value(current.port))
        b->setChecked(true);
    if (QRadioButton* b = m_optBps.value(current.speed))
        b->setChecked(true);
    if (QRadioButton* b = m_optParity.value(current.parity))
        b->setChecked(true);
    if (QRadioButton* b = m_optData.value(current.dataBits))
        b->setChecked(true);
    if (QRadioButton* b = m_optStop.value(current.stopBits))
        b->setChecked(true);
}

// Reloads everything, so the captions, port states and selections match any changes since the
// dialog was last shown, then runs it modally. Returns true only when OK is pressed.
bool dlgComSetup::ShowDialog() {
    loadSettings();
    return exec() == QDialog::Accepted;
}

// Checks the default speed, parity, data bits and stop bits from SerialSettings::getDefaultDigit
// and leaves the port as it is. The toggled signals copy these choices into m_work.
void dlgComSetup::onReset() {
    m_optBps.value(SerialSettings::getDefaultDigit(2))->setChecked(true);
    m_optParity.value(SerialSettings::getDefaultDigit(3))->setChecked(true);
    m_optData.value(SerialSettings::getDefaultDigit(4))->setChecked(true);
    m_optStop.value(SerialSettings::getDefaultDigit(5))->setChecked(true);
}

// Hands m_work to m_com. If saving fails, it shows the language file's Mes059 text followed by the
// configuration path and the reason.
void dlgComSetup::onOk() {
    QString why;
    if (!m_com.setComSettings(m_work, &why)) {
        // The settings hold for this run; only the memory for the next start is lost.
        MessageRequest r;
        r.text = langFile().GetINIStr(QStringLiteral("MsgBox"), QStringLiteral("Mes059")) +
                 QStringLiteral("\n%1\n%2").arg(SerialSettings::getCfgPath(), why);
        r.icon = MsgIcon::Exclamation;
        presentMessage(r);
    }
    // The settings are applied and the dialog accepted whether or not saving worked.
    m_com.applySettings();
    accept();
}
