#pragma once
// The verification planner inside the register window frmTabele: the
// calendar tabScheduler (one year, a cell per day, white, red or green with
// the count of entries), the year list cmbSchAn laid over its corner, the
// day list PlanerFrame/PlanerList, the progress frame of automatic planning,
// and the planner's own connection to tarv7.mdb, held from the window's load
// to its unload. Manual planning takes the register grid's selected row and
// the day last clicked; automatic planning takes every row the grid shows.
//
// One planner per register window (a child object of it), made on first use;
// the window reaches it through its planner slots (app/wiring.cpp).
#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <memory>

class FlexGrid;
class LongWork;
class QComboBox;
class QFrame;
class QGroupBox;
class QProgressBar;
class QToolButton;
class QTreeWidget;
class QWidget;
class frmTabele;

namespace dao {
class Database;
class Error;
}  // namespace dao

// What the planner needs of the command bar: the caption of tool "DataPlan"
// of child band "Planificator" (then the bar is laid out again). Filled in
// app/wiring.cpp; empty, the caption is only kept by the planner.
struct PlanerHooks {
    std::function<void(const QString& caption)> dataPlan;
};
PlanerHooks& planerHooks();

class Planificator : public QObject {
    Q_OBJECT
public:
    // The planner of a register window (made on first use), and that of the
    // program's register window (nullptr when there is none).
    static Planificator& pentru(frmTabele& fereastra);
    static Planificator* curent();

    // ---- The register window's slots ----------------------------------------
    // Load: clears the chosen day and code, builds the controls in `zona`,
    // InitLuniPlaner, InitPlaner, InitPlanerList.
    void Incarcare(QWidget* zona);
    // Unload: closes the connection.
    void Descarcare();
    // After a resize of the window: the day rows share the calendar's height.
    void Redimensionare();
    // The height that shows a whole month with day rows as high as a line
    // of text (the window may give less: the rows then share what it gives,
    // down to RandMinim).
    int InaltimeNecesara() const;
    // The least height of a day row, in pixels.
    int RandMinim() const;
    // PlanerVisible: the year list follows the calendar; hidden, the day list
    // closes; shown, the calendar is drawn again from the table.
    void Vizibil(bool vizibil);

    // ---- The planner's operations ----------------------------------------------
    void InitLuniPlaner();
    void InitPlaner();
    void InitPlanerList();
    // Redraws the calendar for the year of cmbSchAn from the rows of tScheduler in that year.
    void RefreshPlaner();
    // Fills the day list with the rows of day Linie of month Coloana of year an.
    void LoadMemoField(int Linie, int Coloana, int an);
    // Plans the register's selected instrument on the day last clicked.
    void AddInPlaner();
    // Deletes the entries of the chosen code on the chosen day (the arguments
    // are not used: the day and code are those last chosen).
    void DeleteMemoField(int Linie = 0, int Coloana = 0, int an = 0);
    // Deletes every row of tScheduler (through a connection of its own) and
    // redraws; the window answers meanwhile, a close stops it (nothing deleted).
    void DeletePlaner();
    // Plans every instrument row the register grid shows.
    void AddInPlanerAut();
    // [Numar luni] of an interval name, over a connection of its own; 0 when none.
    static int NumarLuniInterval(const QString& denumire);
    // Deletes every row of tScheduler in the program folder's tarv7.mdb (what
    // DeletePlaner does when no register window is loaded); false after the
    // failure has been shown.
    // With `lucru`, the window answers while the rows are deleted, and a
    // close stops the deletion without a word.
    static bool StergereTotala(LongWork* lucru = nullptr);

    // ---- Events ---------------------------------------------------------------------
    void tabScheduler_Click();
    void tabScheduler_DblClick();
    void cmbSchAn_Click();
    void PlanerList_Click();
    void cmdInchide_Click();

    // ---- Controls and state (tests, the dispatcher) ---------------------------------
    FlexGrid* tabScheduler() const { return tabScheduler_; }
    QComboBox* cmbSchAn() const { return cmbSchAn_; }
    QGroupBox* PlanerFrame() const { return PlanerFrame_; }
    QTreeWidget* PlanerList() const { return PlanerList_; }
    QFrame* frmPrgBar() const { return frmPrgBar_; }
    // The frame drawn round the day last clicked (hidden until a day is).
    QFrame* marcaj() const { return marcaj_; }
    QProgressBar* PrgBar() const { return PrgBar_; }
    // The day list is open (shown while the calendar is).
    bool listaDeschisa() const;
    // The year chosen in cmbSchAn (this year before the set-up).
    int anAles() const;
    int celulaRand() const { return celulaRand_; }
    int celulaColoana() const { return celulaColoana_; }
    QString DataSelectata() const { return dataSelectata_; }
    QString CodSelectat() const { return codSelectat_; }
    // The caption last given to tool "DataPlan".
    QString dataPlan() const { return dataPlan_; }
    // The planner's connection is open.
    bool conectat() const;

private:
    explicit Planificator(frmTabele& fereastra);
    ~Planificator() override;

    void construire(QWidget* zona);
    dao::Database& bd();
    void reimprospatareLista();
    void setDataPlan(const QString& caption);
    bool registruAparate();
    void eroareBD(const dao::Error& e);
    // Lays the frame round the day last clicked.
    void asezareMarcaj();
    void centrareProgres();
    void aratareProgres(int maxim);

    frmTabele& fereastra_;
    QPointer<QWidget> zona_;
    FlexGrid* tabScheduler_ = nullptr;
    QComboBox* cmbSchAn_ = nullptr;
    QGroupBox* PlanerFrame_ = nullptr;
    QTreeWidget* PlanerList_ = nullptr;
    QToolButton* cmdInchide_ = nullptr;
    QFrame* frmPrgBar_ = nullptr;
    QProgressBar* PrgBar_ = nullptr;
    QFrame* marcaj_ = nullptr;

    std::array<QString, 13> titluri_;
    int celulaRand_ = 0;
    int celulaColoana_ = 0;
    QString dataSelectata_;
    QDate ziSelectata_;  // the day DataSelectata names
    QString codSelectat_;
    QString dataPlan_;

    std::unique_ptr<dao::Database> bd_;
};
