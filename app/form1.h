#pragma once
// The main window. One class, its code split the way the system is:
//   form1_build.cpp     builds the controls (names, texts, hints, ranges, states)
//   form1_shell.cpp     start, show, close, stored preferences, log console
//   form1_settings.cpp  settings record <-> controls and the editor handlers
//   form1_files.cpp     settings files: load and save
//   form1_link.cpp      adapter search and choice, link colour, identity labels,
//                       connect and disconnect
//   form1_exchange.cpp  the settings read and sending the settings
//   form1_service.cpp   calibration, monitoring and output test, version, info
//   form1_update.cpp    the firmware update
// and beside it, shared with the EEPROM window (form2.*) and main.cpp:
//   window_busy.*       windows that repaint but take no input while a
//                       device operation runs; a second operation is refused
//   window_clock.h      the clock whose long sleeps let the windows repaint
//   window_help.*       --help and --version, printed before any window
//   window_run.*        both windows, the message loop and the end of the run
//   run_end.*           the bench's write-back and the trace's end at close
//   window_signals.*    SIGTERM, SIGINT and SIGHUP as a close request
//   memo_log.*          the log console as the core's Log
//   prompts.*           questions, file dialogs and beeps, answerable by tests
//   guarded.h           no exception leaves an event handler
//   preferences.*       the stored preferences
//   status_pictures.*   the hand-drawn pictures of the status group and buttons
//   translate_widgets.* the widget texts in the chosen language
//   widgets/            the level bar, radio group and spin button controls
#include <QWidget>

#include <array>
#include <memory>
#include <vector>

#include "app/window_busy.h"
#include "app/prompts.h"
#include "app/widgets/level_bar.h"
#include "app/widgets/radio_group.h"
#include "app/widgets/up_down.h"
#include "core/clock.h"
#include "core/link/connect.h"
#include "core/link/frames.h"
#include "core/link/link.h"
#include "core/log.h"
#include "core/settings/program_values.h"
#include "core/settings/status_block.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QTimer;

namespace zaz {

class TForm2;
class MemoLog;
class RunEnd;

// What the window works with; owned by the program's start-up code.
struct AppServices {
    FtdiApi& api;
    Clock& clock;
    Prompts& prompts;
    RunEnd* runEnd = nullptr;  // the end of the run at close (run_end.h); none in most tests
};

// Colours that operations give to the adapter list.
enum class ComColour { Window, Red, Green };

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(AppServices services, QWidget* parent = nullptr);
    ~TForm1() override;

    ProgramValues& values() { return values_; }
    Log& log() { return *log_; }
    LinkContext& link() { return link_; }
    Prompts& prompts() { return services_.prompts; }
    // Runs device operations one at a time with the windows busy meanwhile.
    BusyWindows& busy() { return *busy_; }
    void setForm2(TForm2* form2);

    // Start-up steps that follow construction.
    void FormCreate();
    void FormShow();

    // Settings record <-> controls.
    void SetFormA();
    void set_var();

    // Identity block into the version labels.
    void ShowDeviceIdentity(std::uint8_t version, std::uint16_t deviceId, std::uint8_t required);

    // Opens the link if needed and colours cbCom; true when open.
    bool EnsureLink();
    // After an operation: a link whose adapter went is closed, so the next
    // operation opens the adapter afresh instead of failing on a dead handle.
    void dropLostLink();
    void setComColour(ComColour colour);
    ComColour comColour() const { return comColour_; }

    // Shows or hides the four administrator controls.
    void showAdminControls(bool visible);

    // The seven buttons that talk to the device once connected.
    std::vector<QWidget*> deviceButtons() const;
    // What monitoring disables while it runs, in this order; stopping it
    // enables them again.
    std::vector<QWidget*> monitoringControls() const;

    // Controls, named as the window publishes them.
    QGroupBox* gbPegel = nullptr;
    LevelBar* tbLevel = nullptr;
    QLabel* lblValues = nullptr;
    QPushButton* bbKal = nullptr;
    QGroupBox* gbP = nullptr;
    QLineEdit* edP1 = nullptr;
    QLineEdit* edP2 = nullptr;
    QLineEdit* edP3 = nullptr;
    RadioGroup* rgTaster = nullptr;
    QLineEdit* edDynamisch = nullptr;
    UpDown* udDynamisch = nullptr;
    RadioGroup* rgAusgang = nullptr;
    QGroupBox* gbLED = nullptr;
    // cbLED[c][k]: colour c = 0 red, 1 green, 2 blue (cbLED1_k .. cbLED3_k), row k 0..7.
    std::array<std::array<QCheckBox*, 8>, 3> cbLED{};
    // cbRowOn[g][k]: LED row g = 0, 1 (cb1_kon, cb2_kon), state row k 0..6.
    std::array<std::array<QCheckBox*, 7>, 2> cbRowOn{};
    QLineEdit* edBlink = nullptr;
    UpDown* udBlink = nullptr;
    QSlider* tbLED1 = nullptr;
    QSlider* tbLED2 = nullptr;
    QSlider* tbLED3 = nullptr;
    QGroupBox* gbOn = nullptr;
    QLineEdit* edOn = nullptr;
    UpDown* udOn = nullptr;
    QGroupBox* gbOff = nullptr;
    QLineEdit* edOff = nullptr;
    UpDown* udOff = nullptr;
    RadioGroup* rgVibration = nullptr;
    RadioGroup* rgReaction = nullptr;
    QCheckBox* cbDeltaTast = nullptr;
    QGroupBox* gbDeltaDigits = nullptr;
    QLineEdit* edDeltaDigits = nullptr;
    UpDown* udDeltaDigits = nullptr;
    QGroupBox* gbSensitivity = nullptr;
    QSlider* tbSensitivity = nullptr;
    QLabel* lblSensitivity = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QGroupBox* gbStatus = nullptr;
    QLabel* imgI1 = nullptr;
    QLabel* imgI2 = nullptr;
    QLabel* imgL1 = nullptr;
    QLabel* imgL2 = nullptr;
    QLabel* imgL3 = nullptr;
    QLabel* imgL1ws = nullptr;
    QLabel* imgL2ws = nullptr;
    QLabel* imgL3ws = nullptr;
    QLabel* imgT = nullptr;
    QLabel* imgQ = nullptr;
    QGroupBox* gbDongle = nullptr;
    QComboBox* cbCom = nullptr;
    QPushButton* bbSearchCom = nullptr;
    QPushButton* bbConnect = nullptr;
    QPushButton* bbDisconnect = nullptr;
    QGroupBox* gbVersion = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblID = nullptr;
    QLabel* lblWVer = nullptr;
    QPushButton* bbReadVersion = nullptr;
    QGroupBox* gbUpdate = nullptr;
    QPushButton* bbUpdate = nullptr;
    QLabel* lblUpdate = nullptr;
    QLineEdit* edComment = nullptr;
    QGroupBox* gbFile = nullptr;  // "Datei"
    QPushButton* bbLoad = nullptr;
    QPushButton* bbSave = nullptr;
    QGroupBox* gbDevice = nullptr;  // "Taster"
    QPushButton* bbRead = nullptr;
    QPushButton* sbAbfrage = nullptr;  // checkable: stays down until clicked again
    QPushButton* bbSend = nullptr;
    QPushButton* bInfo = nullptr;
    QPushButton* bbTest = nullptr;
    QProgressBar* pbAktiv = nullptr;
    QLineEdit* edCountFF = nullptr;
    QTimer* Timer1 = nullptr;
    FileDialogSpec dlgOpen;
    FileDialogSpec dlgSave;
    FileDialogSpec dlgOpenHex;
    TForm2* Form2 = nullptr;

public slots:
    // Editor handlers.
    void udDynamischClick();
    void edDynamischDblClick();
    void rgTasterClick();
    void udBlinkClick();
    void udOnClick();
    void udOffClick();
    void cbDeltaTastClick();
    void udDeltaDigitsClick();
    void tbSensitivityChange();

    // Log console.
    void Memo1KeyDown();
    void Memo1DblClick();

    // Adapter search and choice.
    void bbSearchComClick();
    void cbComChange();

    // Device operations.
    void bbConnectClick();
    void bbDisconnectClick();
    void bbReadClick();
    void bbSendClick();
    void bbLoadClick();
    void bbSaveClick();
    void bbKalClick();
    void sbAbfrageClick();
    void bbTestClick();
    void Timer1Timer();
    void bbReadVersionClick();
    void bInfoClick();
    void bbUpdateClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Closes the link if it is open; LinkHandle is 0 afterwards.
    void closeLink();  // form1_link.cpp
    // False after reporting a failed pin sequence.
    bool pinsSwitched(PinResult result);  // form1_link.cpp
    // A valid status block into the window, in the read's order.
    void applyStatusBlock(const StatusBlock& block);  // form1_exchange.cpp
    // Steps of the update between locking and unlocking the window.
    void updateDevice();  // form1_update.cpp
    // Reads the file and programs it over a link of its own.
    void RunFirmwareUpdate(const QString& path);  // form1_update.cpp
    // Monitoring ends as a release of the toggle does; a running test is
    // ended with its message first.
    void endMonitoringAfterFault();  // form1_service.cpp
    void buildControls();            // form1_build.cpp
    void wireEvents();               // form1_build.cpp
    // Marks the editor as unsent at every change of its controls by the user.
    void watchEditorEdits();  // form1_settings.cpp
    void setTabChain();       // form1_build.cpp
    void FormClose();
    void LoadPreferences();
    void SavePreferences();

    AppServices services_;
    LinkContext link_;
    ProgramValues values_;
    std::unique_ptr<Log> log_;
    MemoLog* memoLog_ = nullptr;  // the same object as log_
    std::unique_ptr<BusyWindows> busy_;
    ComColour comColour_ = ComColour::Window;
    bool shown_ = false;
    // The editor holds values not from the device and not yet sent: set by
    // Laden and by the user's changes, cleared by a send that the device
    // confirmed and by every read that fills the editor.
    bool editorUnsent_ = false;
};

}  // namespace zaz
