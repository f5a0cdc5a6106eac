/*
 * Builds and runs a modal, tabbed dialog that edits one TSessionSettings while the user types.
 * Invoke copies the settings, has Prepare fill the controls, runs the event loop and puts the copy
 * back unless OK was accepted. In between, the signals connected by WireEvents push edits through
 * StoreControls, and UpdateButtons, SetSaveFolder and Check then work from the settings, not from
 * the controls. FFilling marks the times when code rather than the user writes to the controls, so
 * that half-loaded values are not stored. The rules for enabling, folder and checks are namespace
 * functions whose results the methods show.
 */
#include "ui/UfrmSessionSettings.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <climits>

#include "platform/Folders.h"
#include "platform/UserDialogs.h"
#include "store/UAppSettings.h"
#include "ui/UFormHelpers.h"
#include "ui/UText.h"

namespace UfrmSessionSettings {

using namespace USessionSettings;
using UFormHelpers::MemoLines;
using UFormHelpers::Named;
using UFormHelpers::NewCaption;
using UFormHelpers::NewList;
using UFormHelpers::NewMemo;
using UFormHelpers::NewSpin;
using UFormHelpers::Row;
using UFormHelpers::SetMemoLines;
using UText::ToCp1252;
using UText::ToQString;

namespace {

// The page starts without a parent; the tab widget or layout that later takes it becomes its
// owner.
QWidget* NewPage(const char* AName) {
  return Named(new QWidget, AName);
}

// Converts from Qt's Unicode text to the byte strings the settings hold; ToQString is the way back
// when the controls are loaded.
std::string Text(const QLineEdit* AEdit) {
  return ToCp1252(AEdit->text());
}

// For an editable combo, currentText() is what stands in its edit, so typed text counts even when
// it matches no list entry.
std::string Text(const QComboBox* ACombo) {
  return ToCp1252(ACombo->currentText());
}

void AddHistory(std::vector<std::string>& AHistory, const std::string& AText) {
  bool blank = true;
  // The unsigned type matters: as signed chars, accented letters from 128 up would be negative,
  // compare below the space and make a text of such letters look blank. Spaces, tabs and other
  // control characters alone do count as blank.
  for (unsigned char c : AText)
    if (c > ' ') blank = false;
  if (blank) return;
  // The comparison goes through QString because its case folding covers accented letters too,
  // which a comparison byte by byte would miss.
  for (const std::string& entry : AHistory)
    if (ToQString(entry).compare(ToQString(AText), Qt::CaseInsensitive) == 0) return;
  AHistory.push_back(AText);
}

}  // namespace

// Build has to come before WireEvents, which finds the controls by searching the dialog's children
// and also uses the member pointers Build sets. The controls stay unfilled until Prepare runs.
// ASettings is edited in place and must outlive the dialog; AAppSettings may be null, and then
// there are no histories.
TfrmSessionSettings::TfrmSessionSettings(TSessionSettings& ASettings,
                                         UAppSettings::TAppSettings* AAppSettings, QWidget* AParent)
    : QDialog(AParent), FSettings(ASettings), FAppSettings(AAppSettings) {
  setObjectName(QStringLiteral("frmSessionSettings"));
  setWindowTitle(QStringLiteral("Session settings"));
  Build();
  // Read by the "Restore defaults" menu action; loading a session does not use it.
  FDefaultExtentionsList = SDefaultExtentionsList;
  WireEvents();
}

// Creates the seven pages and the button row. The order of the addTab calls is part of the
// contract with the checks: ShowFailures casts a failure's Page straight to a tab index, so moving
// a page here means changing that enumeration as well.
void TfrmSessionSettings::Build() {
  pgc = Named(new QTabWidget, "pgc");
  pgc->addTab(BuildSource(), QStringLiteral("Source"));
  pgc->addTab(BuildOffsite(), QStringLiteral("Offsite links"));
  pgc->addTab(BuildFilterURL(), QStringLiteral("Filter: URL"));
  pgc->addTab(BuildFilterText(), QStringLiteral("Filter: Text"));
  pgc->addTab(BuildFilterData(), QStringLiteral("Filter: Data"));
  pgc->addTab(BuildParser(), QStringLiteral("Parser"));
  pgc->addTab(BuildConnection(), QStringLiteral("Connection"));

  btnOK = Named(new QPushButton(QStringLiteral("OK")), "btnOK");
  btnCancel = Named(new QPushButton(QStringLiteral("Cancel")), "btnCancel");
  // Lets Enter press OK from fields that do not use the key themselves.
  btnOK->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  // Installing the layout on the dialog makes the tab widget and buttons its descendants, which is
  // what lets findChildren in WireEvents reach them.
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pgc);
  layout->addLayout(buttons);
  // Ties the dialog to its layout's size hint: the user cannot resize it, and it adapts by itself
  // when the contents need more room.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Lays out the three kinds of source as inner tabs, with the "Save data" group below them so that
// it serves all three. The spidering panel exists once and is moved between two of the tabs by
// SourcePageChanged.
QWidget* TfrmSessionSettings::BuildSource() {
  tbsSource = NewPage("tbsSource");
  pgcSource = Named(new QTabWidget, "pgcSource");
  // Without scroll buttons the tab bar widens until all its tabs fit, instead of hiding some
  // behind arrows.
  pgcSource->setUsesScrollButtons(false);

  tbsSearchEngines = NewPage("tbsSearchEngines");
  // Only a display: the country itself lives in the settings, and StoreControls does not read it
  // back from this label.
  lblCurrentEngine = Named(new QLabel(QStringLiteral("US/International")), "lblCurrentEngine");
  QFont bold = lblCurrentEngine->font();
  bold.setBold(true);
  lblCurrentEngine->setFont(bold);
  memSearchKeywords = NewMemo(nullptr, "memSearchKeywords");
  btnSelectEngines = Named(new QPushButton(QStringLiteral("Select Engines")), "btnSelectEngines");
  btnGenerateKeywords =
      Named(new QPushButton(QStringLiteral("Generate keywords")), "btnGenerateKeywords");
  btnGenerateKeywords->hide();
  {
    auto* l = new QVBoxLayout(tbsSearchEngines);
    l->addLayout(Row(
        {NewCaption(nullptr, QStringLiteral("Search keywords. Use engines:"), memSearchKeywords),
         lblCurrentEngine}));
    l->addWidget(memSearchKeywords);
    l->addLayout(Row({btnSelectEngines, btnGenerateKeywords}));
  }

  tbsSite = NewPage("tbsSite");
  edtStartingURL = UFormHelpers::NewHistoryCombo(nullptr, "edtStartingURL");
  {
    auto* l = new QVBoxLayout(tbsSite);
    l->addWidget(NewCaption(nullptr, QStringLiteral("Starting URL"), edtStartingURL));
    l->addWidget(edtStartingURL);
    // SourcePageChanged relies on this stretch being the last item of the page's layout, as it
    // inserts the panel just before it.
    l->addStretch(1);
  }

  tbsURLList = NewPage("tbsURLList");
  edtURLFile = UFormHelpers::NewHistoryCombo(nullptr, "edtURLFile");
  btnBrowseURLFile = Named(new QPushButton(QStringLiteral("...")), "btnBrowseURLFile");
  btnBrowseURLFile->setMaximumWidth(32);
  btnGenerateURLs = Named(new QPushButton(QStringLiteral("Generate URLs")), "btnGenerateURLs");
  {
    auto* l = new QVBoxLayout(tbsURLList);
    l->addWidget(NewCaption(nullptr, QStringLiteral("Take URLs from:"), edtURLFile));
    auto* file = new QHBoxLayout;
    file->addWidget(edtURLFile);
    file->addWidget(btnBrowseURLFile);
    l->addLayout(file);
    l->addLayout(Row({btnGenerateURLs}));
    // As on the site page, the stretch must stay last, because the panel goes in at count() - 1.
    l->addStretch(1);
  }
  // The tab positions 0, 1 and 2 double as TExtractorMode values: LoadControls casts the mode to
  // an index and StoreControls casts it back. Reordering the tabs would change what stored
  // sessions mean.
  pgcSource->addTab(tbsSearchEngines, QStringLiteral("Search engines"));
  pgcSource->addTab(tbsSite, QStringLiteral("Site / Directory / Groups"));
  pgcSource->addTab(tbsURLList, QStringLiteral("URL list"));

  // One panel for both the site and the URL list page, so the two share a single set of spidering
  // values and nothing has to be kept in step.
  pnlSpiderIn = Named(new QWidget, "pnlSpiderIn");
  {
    // Both radio buttons end up with this box as their parent, and Qt makes radio buttons of one
    // parent exclude each other. No QButtonGroup is needed as long as they stay together here.
    auto* rg = Named(new QGroupBox(QStringLiteral("Spider in ")), "rgSpiderWith");
    rbSpiderDepth = Named(new QRadioButton(QStringLiteral("Retrieval depth")), "rbSpiderDepth");
    rbSpiderPages =
        Named(new QRadioButton(QStringLiteral("Process exact amount of pages")), "rbSpiderPages");
    spinSpiderInDepth = NewSpin(nullptr, "spinSpiderInDepth");
    spinSpiderInPages = NewSpin(nullptr, "spinSpiderInPages", 1, 1000000);
    chbStayFullURL = Named(new QCheckBox(QStringLiteral("Stay within full URL")), "chbStayFullURL");
    auto* g = new QGridLayout(rg);
    g->addWidget(rbSpiderDepth, 0, 0);
    g->addWidget(spinSpiderInDepth, 0, 1);
    g->addWidget(chbStayFullURL, 0, 2);
    g->addWidget(rbSpiderPages, 1, 0);
    g->addWidget(spinSpiderInPages, 1, 1);
    g->setColumnStretch(3, 1);
    auto* l = new QVBoxLayout(pnlSpiderIn);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(rg);
    // Owned by the site page until a source page takes it.
    auto* site = static_cast<QVBoxLayout*>(tbsSite->layout());
    // The site layout holds caption, combo and stretch, so count() is 3 and the panel goes in at
    // index 2, ahead of the stretch.
    site->insertWidget(site->count() - 1, pnlSpiderIn);
  }

  auto* save = Named(new QGroupBox(QStringLiteral("Save data ")), "gbSaveData");
  {
    auto* note = new QLabel(QStringLiteral(
        "Extracted data will be automatically saved in the selected folder using CSV format. You "
        "can save data in the different format manually using Save button on the corresponding "
        "extracted data page"));
    note->setWordWrap(true);
    edtSaveDataFolder = Named(new QLineEdit, "edtSaveDataFolder");
    btnBrowseFolder = Named(new QPushButton(QStringLiteral("...")), "btnBrowseFolder");
    btnBrowseFolder->setMaximumWidth(32);
    chbExtractMeta = Named(new QCheckBox(QStringLiteral("Extract  Meta tags ")), "chbExtractMeta");
    chbExtractBody = Named(new QCheckBox(QStringLiteral("Extract site body")), "chbExtractBody");
    chbExtractURL = Named(new QCheckBox(QStringLiteral("Extract URL as")), "chbExtractURL");
    // The position in this list is what gets stored, as ExtractURLIndex: 0 is base URL, 1 full
    // URL, 2 full html/non-html URL. New choices belong at the end, or saved sessions change
    // meaning.
    cmbExtractURL = NewList(nullptr, "cmbExtractURL",
                            {QStringLiteral("base URL"), QStringLiteral("full URL"),
                             QStringLiteral("full html/non-html URL")});
    chbExtractEmail = Named(new QCheckBox(QStringLiteral("Extract emails")), "chbExtractEmail");
    chbExtractPhone = Named(new QCheckBox(QStringLiteral("Extract phones")), "chbExtractPhone");
    chbExtractFax = Named(new QCheckBox(QStringLiteral("Extract faxes")), "chbExtractFax");
    auto* l = new QVBoxLayout(save);
    l->addWidget(note);
    auto* folder = new QHBoxLayout;
    folder->addWidget(NewCaption(nullptr, QStringLiteral("Folder"), edtSaveDataFolder));
    folder->addWidget(edtSaveDataFolder, 1);
    folder->addWidget(btnBrowseFolder);
    l->addLayout(folder);
    auto* g = new QGridLayout;
    g->addWidget(chbExtractMeta, 0, 0);
    g->addWidget(chbExtractBody, 1, 0);
    g->addWidget(chbExtractURL, 2, 0);
    g->addWidget(cmbExtractURL, 2, 1);
    g->addWidget(chbExtractEmail, 0, 2);
    g->addWidget(chbExtractPhone, 1, 2);
    g->addWidget(chbExtractFax, 2, 2);
    g->setColumnStretch(3, 1);
    l->addLayout(g);
  }
  auto* l = new QVBoxLayout(tbsSource);
  l->addWidget(pgcSource, 1);
  l->addWidget(save);
  pgcSource->setMinimumHeight(260);
  return tbsSource;
}

// Builds the page for links that leave the site. Its controls are enabled in steps by
// UpdateButtons, and its tab caption there tells whether offsite links are followed.
QWidget* TfrmSessionSettings::BuildOffsite() {
  tbsOffsiteLinks = NewPage("tbsOffsiteLinks");
  chbFollowOffsiteLink =
      Named(new QCheckBox(QStringLiteral("Follow offsite links")), "chbFollowOffsiteLink");
  // The entry's index is cast to TOffsiteMode and back, so the order here must follow that
  // enumeration.
  cmbOffsiteMode = NewList(
      nullptr, "cmbOffsiteMode",
      {QStringLiteral("Intelligent spidering"), QStringLiteral("I will specify depth manually")});
  // Stored as a flag, not an index: entry 1, the infinite choice, means OffsiteRecursive is true,
  // and entry 0 means false.
  cmbOffsiteRecursive = NewList(
      nullptr, "cmbOffsiteRecursive",
      {QStringLiteral("Only once"), QStringLiteral("Infinite, I will stop the session manually")});
  // Kept in a member, unlike the similar box on the source page, because UpdateButtons enables and
  // disables it as a whole.
  rgOffsiteSpiderWith = Named(new QGroupBox(QStringLiteral("Spider in ")), "rgOffsiteSpiderWith");
  rbOffsiteDepth = Named(new QRadioButton(QStringLiteral("Retrieval depth")), "rbOffsiteDepth");
  rbOffsitePages =
      Named(new QRadioButton(QStringLiteral("Process exact amount of pages")), "rbOffsitePages");
  spOffsiteSpiderInDepth = NewSpin(nullptr, "spOffsiteSpiderInDepth");
  spOffsiteSpiderInPages = NewSpin(nullptr, "spOffsiteSpiderInPages", 1, 1000000);
  chbOffsiteFullURL =
      Named(new QCheckBox(QStringLiteral("Stay within full URL")), "chbOffsiteFullURL");
  {
    auto* g = new QGridLayout(rgOffsiteSpiderWith);
    g->addWidget(rbOffsiteDepth, 0, 0);
    g->addWidget(spOffsiteSpiderInDepth, 0, 1);
    g->addWidget(chbOffsiteFullURL, 0, 2);
    g->addWidget(rbOffsitePages, 1, 0);
    g->addWidget(spOffsiteSpiderInPages, 1, 1);
    g->setColumnStretch(3, 1);
  }
  chbStopOnEmail =
      Named(new QCheckBox(QStringLiteral("Stop site when first email is found")), "chbStopOnEmail");
  // StopOnEmailRule stores the index: 0 stops at once, 1 waits for the active threads.
  cmbStopOnEmailRule = NewList(nullptr, "cmbStopOnEmailRule",
                               {QStringLiteral("Stop site immediately"),
                                QStringLiteral("Stop site when all active threads are completed")});
  chbOffsiteBaseURL =
      Named(new QCheckBox(QStringLiteral("Spider base URL only")), "chbOffsiteBaseURL");
  auto* f = new QFormLayout;
  f->addRow(QStringLiteral("Spidering mode"), cmbOffsiteMode);
  f->addRow(QStringLiteral("Follow offsite links"), cmbOffsiteRecursive);
  auto* l = new QVBoxLayout(tbsOffsiteLinks);
  l->addWidget(chbFollowOffsiteLink);
  l->addLayout(f);
  l->addWidget(rgOffsiteSpiderWith);
  l->addLayout(Row({chbStopOnEmail, cmbStopOnEmailRule}));
  l->addWidget(chbOffsiteBaseURL);
  l->addStretch(1);
  return tbsOffsiteLinks;
}

QWidget* TfrmSessionSettings::BuildFilterURL() {
  QWidget* page = NewPage("tbsFilterURL");
  memFilterURLInclude = NewMemo(nullptr, "memFilterURLInclude");
  memFilterURLExclude = NewMemo(nullptr, "memFilterURLExclude");
  chbFilterPageLastModified =
      Named(new QCheckBox(QStringLiteral("Page last modified since")), "chbFilterPageLastModified");
  // Date and time are plain text fields that accept any input. Check puts the settings' texts back
  // here after each run, which is how a value that did not convert gets replaced.
  edtPageDate = Named(new QLineEdit, "edtPageDate");
  edtPageTime = Named(new QLineEdit, "edtPageTime");
  auto* domains = Named(new QGroupBox, "gbCheckDomain");
  chbFilterCheckDomain = Named(new QCheckBox(QStringLiteral("URL must have a valid root domain")),
                               "chbFilterCheckDomain");
  memFilterCheckDomainList = NewMemo(nullptr, "memFilterCheckDomainList");
  {
    auto* l = new QVBoxLayout(domains);
    l->addWidget(chbFilterCheckDomain);
    l->addWidget(NewCaption(nullptr, QStringLiteral("Valid domains"), memFilterCheckDomainList));
    l->addWidget(memFilterCheckDomainList);
  }
  auto* g = new QGridLayout(page);
  g->addWidget(
      NewCaption(nullptr, QStringLiteral("URL must contain keywords"), memFilterURLInclude), 0, 0);
  g->addWidget(memFilterURLInclude, 1, 0);
  g->addWidget(
      NewCaption(nullptr, QStringLiteral("URL must NOT contain keywords"), memFilterURLExclude), 2,
      0);
  g->addWidget(memFilterURLExclude, 3, 0);
  auto* date = new QHBoxLayout;
  date->addWidget(chbFilterPageLastModified);
  date->addWidget(NewCaption(nullptr, QStringLiteral("Date:"), edtPageDate));
  date->addWidget(edtPageDate);
  date->addWidget(NewCaption(nullptr, QStringLiteral("Time:"), edtPageTime));
  date->addWidget(edtPageTime);
  // Row 4 runs across both columns, beneath the two keyword memos on the left and the domain group
  // that spans rows 0 to 3 on the right.
  g->addLayout(date, 4, 0, 1, 2);
  g->addWidget(domains, 0, 1, 4, 1);
  return page;
}

// The two condition buttons exclude each other through their common group box. Only the AND button
// is read when storing, so OR is simply its absence.
QWidget* TfrmSessionSettings::BuildFilterText() {
  QWidget* page = NewPage("tbsFilterText");
  memFilterTextKeywords = NewMemo(nullptr, "memFilterTextKeywords");
  auto* condition = Named(new QGroupBox(QStringLiteral("Condition")), "rgCondition");
  rbConditionOr = Named(new QRadioButton(QStringLiteral("OR (match any text)")), "rbConditionOr");
  rbConditionAnd =
      Named(new QRadioButton(QStringLiteral("AND (match all texts)")), "rbConditionAnd");
  auto* c = new QHBoxLayout(condition);
  c->addWidget(rbConditionOr);
  c->addWidget(rbConditionAnd);
  c->addStretch(1);
  auto* l = new QVBoxLayout(page);
  l->addWidget(new QLabel(QStringLiteral("Page must contain following text to extract data")));
  l->addWidget(NewCaption(nullptr, QStringLiteral("Text"), memFilterTextKeywords));
  l->addWidget(memFilterTextKeywords, 1);
  l->addWidget(condition);
  return page;
}

// The email filter is shown here but not edited in place: FillEmailFilterList writes the rows, and
// changes come through the SetEmailFilter callback behind the button.
QWidget* TfrmSessionSettings::BuildFilterData() {
  QWidget* page = NewPage("tbsFilterData");
  lvwEmailFilter = Named(new QTreeWidget, "lvwEmailFilter");
  lvwEmailFilter->setHeaderLabels({QStringLiteral("Filter item"), QStringLiteral("Value")});
  lvwEmailFilter->setRootIsDecorated(false);
  // Keeps the rows in the order in which FillEmailFilterList adds them.
  lvwEmailFilter->setSortingEnabled(false);
  lvwEmailFilter->setSelectionMode(QAbstractItemView::NoSelection);
  lvwEmailFilter->header()->resizeSection(0, 260);
  btnSetEmailFilter =
      Named(new QPushButton(QStringLiteral("Set Email filter")), "btnSetEmailFilter");
  memFilterDataFaxInclude = NewMemo(nullptr, "memFilterDataFaxInclude");
  memFilterDataPhoneInclude = NewMemo(nullptr, "memFilterDataPhoneInclude");
  memFilterDataSiteExclude = NewMemo(nullptr, "memFilterDataSiteExclude");
  auto* g = new QGridLayout(page);
  g->addWidget(new QLabel(QStringLiteral("Email filter settings")), 0, 0, 1, 3);
  g->addWidget(lvwEmailFilter, 1, 0, 1, 3);
  g->addLayout(Row({btnSetEmailFilter}), 2, 0, 1, 3);
  g->addWidget(NewCaption(nullptr, QStringLiteral("Fax must contain"), memFilterDataFaxInclude), 3,
               0);
  g->addWidget(NewCaption(nullptr, QStringLiteral("Phone must contain"), memFilterDataPhoneInclude),
               3, 1);
  g->addWidget(NewCaption(nullptr, QStringLiteral("Do not extract any data from these sites:"),
                          memFilterDataSiteExclude),
               3, 2);
  g->addWidget(memFilterDataFaxInclude, 4, 0);
  g->addWidget(memFilterDataPhoneInclude, 4, 1);
  g->addWidget(memFilterDataSiteExclude, 4, 2);
  return page;
}

// Builds the page for phone and fax recognition, meta tag sizes, output formats and limits. Apart
// from the enabling flags nothing here depends on another page, so values go straight between
// controls and settings.
QWidget* TfrmSessionSettings::BuildParser() {
  QWidget* page = NewPage("tbsParser");
  auto* phone = Named(new QGroupBox(QStringLiteral("Phone \\ Fax parser options ")), "gbPhone");
  memPhonePrefixes = NewMemo(nullptr, "memPhonePrefixes");
  memFaxPrefixes = NewMemo(nullptr, "memFaxPrefixes");
  spinNumberLength = NewSpin(nullptr, "spinNumberLength");
  {
    auto* g = new QGridLayout(phone);
    g->addWidget(NewCaption(nullptr, QStringLiteral("Phone Prefix"), memPhonePrefixes), 0, 0);
    g->addWidget(NewCaption(nullptr, QStringLiteral("Fax Prefix"), memFaxPrefixes), 0, 1);
    g->addWidget(memPhonePrefixes, 1, 0);
    g->addWidget(memFaxPrefixes, 1, 1);
    g->addLayout(Row({NewCaption(nullptr, QStringLiteral("Number length"), spinNumberLength),
                      spinNumberLength}),
                 2, 0, 1, 2);
  }
  auto* meta = Named(new QGroupBox(QStringLiteral("Meta tags extraction ")), "gbMeta");
  spinTitleSize = NewSpin(nullptr, "spinTitleSize", 0, 10000);
  spinDescriptionSize = NewSpin(nullptr, "spinDescriptionSize", 0, 10000);
  spinKeywordsSize = NewSpin(nullptr, "spinKeywordsSize", 0, 10000);
  spinBodySize = NewSpin(nullptr, "spinBodySize", 0, 10000);
  // The index is stored as PageSizeFormat: 0 for bytes, 1 for KBytes.
  cmbPageSizeFormat =
      NewList(nullptr, "cmbPageSizeFormat", {QStringLiteral("Bytes"), QStringLiteral("KBytes")});
  // Here the text is stored, not the index, since the user may type a format of his own. The
  // entries are suggestions and can be reordered freely.
  cmbDateFormat = NewList(nullptr, "cmbDateFormat",
                          {QStringLiteral("dd.mm.yyyy"), QStringLiteral("mm.dd.yyyy"),
                           QStringLiteral("yyyy-MM-dd"), QStringLiteral("yy-mm-dd")});
  cmbDateFormat->setEditable(true);
  // Pressing Enter in the edit would otherwise add the typed text to the drop-down list.
  cmbDateFormat->setInsertPolicy(QComboBox::NoInsert);
  // The limit also holds for text set by code: a longer format from a session is cut to 20
  // characters when loaded, and StoreControls then stores the shortened text.
  cmbDateFormat->lineEdit()->setMaxLength(20);
  {
    auto* g = new QGridLayout(meta);
    int row = 0;
    // Four captioned spin boxes fill rows 0 to 3 and leave row at 4 for the lines that follow.
    for (auto [caption, spin] :
         {std::pair{"Title", spinTitleSize}, std::pair{"Description", spinDescriptionSize},
          std::pair{"Keywords", spinKeywordsSize}, std::pair{"Body text", spinBodySize}}) {
      g->addWidget(NewCaption(nullptr, QString::fromLatin1(caption), spin), row, 0);
      g->addWidget(spin, row, 1);
      g->addWidget(new QLabel(QStringLiteral("chars")), row, 2);
      ++row;
    }
    // Takes row 4 and moves on to 5. The size caption below then uses 5 without advancing, its
    // combo uses 5 and advances to 6, and both date controls sit in 6.
    g->addWidget(new QLabel(QStringLiteral("* Set zero to use max possible (4000 chars)")), row++,
                 0, 1, 3);
    g->addWidget(NewCaption(nullptr, QStringLiteral("Show page size in "), cmbPageSizeFormat), row,
                 0);
    g->addWidget(cmbPageSizeFormat, row++, 1, 1, 2);
    g->addWidget(NewCaption(nullptr, QStringLiteral("Use date format"), cmbDateFormat), row, 0);
    g->addWidget(cmbDateFormat, row, 1, 1, 2);
  }
  spinBlackHole = NewSpin(nullptr, "spinBlackHole");
  chbKeywordsDensityPhrase =
      Named(new QCheckBox(QStringLiteral("Calculate Keywords density by whole phrase")),
            "chbKeywordsDensityPhrase");
  edtExtentionsList = Named(new QLineEdit, "edtExtentionsList");
  spnRecordsLimit = NewSpin(nullptr, "spnRecordsLimit", 0, 1000000);
  chbExtractSearchEngineData =
      Named(new QCheckBox(QStringLiteral("Extract data from search engine hosts")),
            "chbExtractSearchEngineData");
  auto* top = new QHBoxLayout;
  top->addWidget(phone, 1);
  top->addWidget(meta);
  auto* l = new QVBoxLayout(page);
  l->addLayout(top);
  l->addLayout(
      Row({NewCaption(nullptr, QStringLiteral("Big / Black hole sites: Stop site after reading "),
                      spinBlackHole),
           spinBlackHole, new QLabel(QStringLiteral("pages"))}));
  l->addWidget(chbKeywordsDensityPhrase);
  l->addWidget(NewCaption(
      nullptr, QStringLiteral("Binary file extentions list (do not load and parse them)"),
      edtExtentionsList));
  l->addWidget(edtExtentionsList);
  l->addLayout(Row({NewCaption(nullptr, QStringLiteral("Save only first "), spnRecordsLimit),
                    spnRecordsLimit,
                    new QLabel(QStringLiteral("data records in result grids . The rest data save "
                                              "directly to data folder."))}));
  l->addWidget(chbExtractSearchEngineData);
  return page;
}

// Builds the timeouts, agent, login and proxy controls. The radio buttons for the proxy decide in
// UpdateButtons whether the proxy fields and their captions are usable.
QWidget* TfrmSessionSettings::BuildConnection() {
  tbsConnection = NewPage("tbsConnection");
  spinTimeOut = NewSpin(nullptr, "spinTimeOut");
  spnSiteTimeout = NewSpin(nullptr, "spnSiteTimeout", 0, 1000000);
  // Stored as text, so SDefaultAgent at the top is just the first suggestion; a session's own
  // agent need not be in the list.
  cmbAgent = NewList(nullptr, "cmbAgent",
                     {QString::fromLatin1(SDefaultAgent), QStringLiteral("MGET 1.0"),
                      QStringLiteral("Netscape/4.5 (WindowsNT;8-bit)"),
                      QStringLiteral("Opera/6.05 (Windows 2000; U)")});
  cmbAgent->setEditable(true);
  cmbAgent->setInsertPolicy(QComboBox::NoInsert);
  // As with the date format, a loaded agent longer than 100 characters is shortened by this limit
  // too.
  cmbAgent->lineEdit()->setMaxLength(100);
  cmbAgent->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

  auto* login = Named(new QGroupBox(QStringLiteral("Login ")), "gbLogin");
  edtUserName = Named(new QLineEdit, "edtUserName");
  edtUserPassword = Named(new QLineEdit, "edtUserPassword");
  // Masks the display only. text() still returns what was typed, so StoreControls copies the
  // password like any other field.
  edtUserPassword->setEchoMode(QLineEdit::Password);
  {
    auto* l = new QVBoxLayout(login);
    auto* note = new QLabel(QStringLiteral(
        "You can specify authentication information here. Leave blanks if it is not required"));
    note->setWordWrap(true);
    l->addWidget(note);
    auto* f = new QFormLayout;
    f->addRow(QStringLiteral("User name:"), edtUserName);
    f->addRow(QStringLiteral("Password:"), edtUserPassword);
    l->addLayout(f);
    l->addStretch(1);
  }
  auto* proxy = Named(new QGroupBox(QStringLiteral("Proxy ")), "gbProxy");
  rbDirect =
      Named(new QRadioButton(QStringLiteral("Direct Internet connection (no proxy)")), "rbDirect");
  rbUseProxy = Named(new QRadioButton(QStringLiteral("Use proxy")), "rbUseProxy");
  edtProxyAddress = Named(new QLineEdit, "edtProxyAddress");
  edtProxyPort = Named(new QLineEdit, "edtProxyPort");
  edtProxyPort->setMaximumWidth(80);
  edtProxyUserName = Named(new QLineEdit, "edtProxyUserName");
  edtProxyPassword = Named(new QLineEdit, "edtProxyPassword");
  edtProxyPassword->setEchoMode(QLineEdit::Password);
  // The captions are kept in members so that UpdateButtons can grey them together with their
  // fields.
  lblProxyAddress = NewCaption(nullptr, QStringLiteral("Address"), edtProxyAddress);
  lblProxyPort = NewCaption(nullptr, QStringLiteral("Port"), edtProxyPort);
  lblProxyUserName = NewCaption(nullptr, QStringLiteral("User name"), edtProxyUserName);
  lblProxyPassword = NewCaption(nullptr, QStringLiteral("Password"), edtProxyPassword);
  {
    auto* g = new QGridLayout(proxy);
    g->addWidget(rbDirect, 0, 0, 1, 2);
    g->addWidget(rbUseProxy, 1, 0, 1, 2);
    g->addWidget(lblProxyAddress, 2, 0);
    g->addWidget(edtProxyAddress, 2, 1);
    g->addWidget(lblProxyPort, 3, 0);
    g->addWidget(edtProxyPort, 3, 1);
    g->addWidget(lblProxyUserName, 4, 0);
    g->addWidget(edtProxyUserName, 4, 1);
    g->addWidget(lblProxyPassword, 5, 0);
    g->addWidget(edtProxyPassword, 5, 1);
  }
  auto* l = new QVBoxLayout(tbsConnection);
  l->addLayout(
      Row({NewCaption(nullptr, QStringLiteral("Abort thread that shows no activity more than "),
                      spinTimeOut),
           spinTimeOut, new QLabel(QStringLiteral("seconds"))}));
  l->addLayout(
      Row({NewCaption(nullptr, QStringLiteral("Stop site spidering after "), spnSiteTimeout),
           spnSiteTimeout, new QLabel(QStringLiteral("seconds (* Set zero for unlimited)"))}));
  auto* agent = new QHBoxLayout;
  agent->addWidget(NewCaption(nullptr, QStringLiteral("Act as agent "), cmbAgent));
  agent->addWidget(cmbAgent, 1);
  l->addLayout(agent);
  auto* groups = new QHBoxLayout;
  groups->addWidget(login, 1);
  groups->addWidget(proxy, 1);
  l->addLayout(groups);
  l->addStretch(1);
  return tbsConnection;
}

// Connects controls by type through findChildren, so a new check box, combo, memo, spin box, line
// edit or radio button added in a Build method is stored on edit without a line here. What it
// still needs is an entry in both LoadControls and StoreControls. Qt calls the slots of a signal
// in the order they were connected, and several handlers below build on the general one having run
// first.
void TfrmSessionSettings::WireEvents() {
  // Any edit goes into the settings at once; the enabling follows.
  const auto changed = [this] {
    // setValue, setEditText and similar calls fire the same signals as the user does. Storing
    // during a fill would write controls not yet loaded over the settings they are about to be
    // loaded from.
    if (FFilling) return;
    StoreControls();
    UpdateButtons();
  };
  for (QCheckBox* box : findChildren<QCheckBox*>())
    connect(box, &QCheckBox::toggled, this, changed);
  // Typing reports through editTextChanged and picking an entry may report through both signals.
  // Running twice does no harm, since storing the same controls again gives the same settings.
  for (QComboBox* combo : findChildren<QComboBox*>()) {
    connect(combo, &QComboBox::currentIndexChanged, this, changed);
    if (combo->isEditable()) connect(combo, &QComboBox::editTextChanged, this, changed);
  }
  // The edit inside an editable combo is skipped because the combo's own signals cover it.
  // textEdited comes only from user input, not from setText, so code that sets one of these edits
  // has to call StoreControls itself.
  for (QLineEdit* edit : findChildren<QLineEdit*>())
    if (!qobject_cast<QComboBox*>(edit->parentWidget()))
      connect(edit, &QLineEdit::textEdited, this, changed);
  for (QPlainTextEdit* memo : findChildren<QPlainTextEdit*>())
    connect(memo, &QPlainTextEdit::textChanged, this, changed);
  // Values are stored with each change, but the checks wait for editingFinished, that is for Enter
  // or loss of focus. Otherwise an error box could interrupt a number that is only half typed.
  for (QSpinBox* spin : findChildren<QSpinBox*>()) {
    connect(spin, &QSpinBox::valueChanged, this, changed);
    connect(spin, &QSpinBox::editingFinished, this, [this] {
      if (!FFilling) ValidateControls();
    });
  }
  // These hold free text that stands for a number, date or time, so they are checked on leaving
  // them, like the spin boxes.
  for (QLineEdit* edit : {edtProxyPort, edtPageDate, edtPageTime})
    connect(edit, &QLineEdit::editingFinished, this, [this] {
      if (!FFilling) ValidateControls();
    });
  // clicked is not emitted by setChecked, so loading a session stays silent, and a switch between
  // two buttons is handled once instead of once for each button as with toggled.
  for (QRadioButton* radio : findChildren<QRadioButton*>())
    connect(radio, &QRadioButton::clicked, this, [this, changed] {
      changed();
      if (!FFilling) ValidateControls();
      // The checks get the settings by non-const reference and may alter them, so the enabling is
      // worked out again afterwards.
      UpdateButtons();
    });
  // A negative depth typed becomes 0 at once; one loaded with a session stays for the checks.
  for (QSpinBox* spin : {spinSpiderInDepth, spOffsiteSpiderInDepth})
    connect(spin, &QSpinBox::valueChanged, this, [this, spin](int AValue) {
      // The general handler is connected earlier and has already stored the negative number.
      // Typing -3 first stores -3, then setValue(0) emits valueChanged again and 0 is stored over
      // it.
      if (AValue < 0 && !FFilling) spin->setValue(0);
    });
  // The save folder may follow from the source, so the three source inputs below recompute it as
  // they change. A folder typed by hand is thus open to replacement once the source is edited.
  const auto setSaveFolder = [this] {
    if (!FFilling) SetSaveFolder();
  };
  connect(memSearchKeywords, &QPlainTextEdit::textChanged, this, setSaveFolder);
  connect(edtStartingURL, &QComboBox::editTextChanged, this, setSaveFolder);
  connect(edtURLFile, &QComboBox::editTextChanged, this, setSaveFolder);
  connect(pgcSource, &QTabWidget::currentChanged, this, [this] {
    if (!FFilling) SourcePageChanged();
  });
  connect(pgc, &QTabWidget::tabBarClicked, this, [this](int AIndex) {
    // The signal comes before the tab bar switches, so currentIndex() is still the page being
    // left; a click on the tab already open is ignored. A click beside the tabs passes -1 and runs
    // the checks as well.
    if (AIndex != pgc->currentIndex()) ValidateControls();
  });
  connect(btnOK, &QPushButton::clicked, this, &TfrmSessionSettings::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  connect(btnSelectEngines, &QPushButton::clicked, this, [this] {
    if (!ShowSearchEngines) return;
    // Written directly into the settings because StoreControls does not cover the country. Cancel
    // still undoes it, as Invoke restores the copy taken at opening.
    FSettings.SearchEngineCountry = ShowSearchEngines(FSettings.SearchEngineCountry);
    lblCurrentEngine->setText(ToQString(FSettings.SearchEngineCountry));
  });
  connect(btnGenerateKeywords, &QPushButton::clicked, this, [this] {
    // Reads all controls anew from the settings, so whatever the callback put there appears. Typed
    // input survives, because it was stored when it was edited.
    if (GenerateKeywords && GenerateKeywords()) LoadControls();
  });
  connect(btnGenerateURLs, &QPushButton::clicked, this, [this] {
    std::string file;
    // The file name comes back through the reference and is used only on success. setEditText
    // fires editTextChanged, so the name is stored and the folder recomputed without further
    // calls.
    if (GenerateURLs && GenerateURLs(file)) edtURLFile->setEditText(ToQString(file));
  });
  connect(btnBrowseURLFile, &QPushButton::clicked, this, [this] {
    QFileDialog dialog(this, QString(), QString::fromStdString(platform::ProgramFolder().string()));
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // A list saved under another name stays within reach.
    dialog.setNameFilter(
        UFormHelpers::FileDialogFilter("Text files (*.txt)|*.txt|All files (*.*)|*.*"));
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
      edtURLFile->setEditText(dialog.selectedFiles().constFirst());
  });
  connect(btnBrowseFolder, &QPushButton::clicked, this, [this] {
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Select folder to save data"), edtSaveDataFolder->text());
    // An empty result means the user cancelled the selection, and the present folder stays.
    if (folder.isEmpty()) return;
    edtSaveDataFolder->setText(folder);
    // Needed because setText does not emit textEdited; without it the chosen folder would reach
    // the settings only with the next edit.
    StoreControls();
  });
  connect(btnSetEmailFilter, &QPushButton::clicked, this, [this] {
    if (SetEmailFilter && SetEmailFilter()) FillEmailFilterList();
  });
  // "Restore defaults" on both edits' menus gives the extension list its default back.
  for (QLineEdit* edit : {edtSaveDataFolder, edtExtentionsList}) {
    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(edit, &QWidget::customContextMenuRequested, this, [this, edit](const QPoint& APos) {
      // createStandardContextMenu hands the menu to the caller, hence the delete once exec has
      // returned.
      QMenu* menu = edit->createStandardContextMenu();
      menu->addSeparator();
      menu->addAction(QStringLiteral("Restore defaults"), this, [this] {
        edtExtentionsList->setText(ToQString(FDefaultExtentionsList));
        // Called by hand for the same reason as after browsing for a folder: setText raises no
        // textEdited.
        StoreControls();
      });
      menu->exec(edit->mapToGlobal(APos));
      delete menu;
    });
  }
}

// Copies the settings into the controls with the handlers silenced. It ends by clearing FFilling
// outright instead of restoring it, so it must not be called from within another fill. Signals
// missed meanwhile are made up for by the caller, as Prepare does with SourcePageChanged.
void TfrmSessionSettings::LoadControls() {
  const TSessionSettings& s = FSettings;
  FFilling = true;
  lblCurrentEngine->setText(ToQString(s.SearchEngineCountry));
  SetMemoLines(memSearchKeywords, s.SearchKeywords);
  edtStartingURL->setEditText(ToQString(s.SingleURL));
  edtURLFile->setEditText(ToQString(s.URLListFileName));
  pgcSource->setCurrentIndex(static_cast<int>(s.ExtractorMode));
  // Qt refuses to uncheck the checked button of an exclusive pair. Going from depth to pages, the
  // first call therefore has no effect and the second one does the switch; in the other direction
  // the first does it. The offsite, condition and proxy pairs work alike.
  rbSpiderDepth->setChecked(s.SpiderInMode == smDepth);
  rbSpiderPages->setChecked(s.SpiderInMode == smPagesAmount);
  spinSpiderInDepth->setValue(s.SpiderInDepth);
  spinSpiderInPages->setValue(s.SpiderInPages);
  chbStayFullURL->setChecked(s.StayFullURL);
  edtSaveDataFolder->setText(ToQString(s.SaveDataFolder));
  chbExtractMeta->setChecked(s.ExtractMeta);
  chbExtractBody->setChecked(s.ExtractBody);
  chbExtractURL->setChecked(s.ExtractURL);
  cmbExtractURL->setCurrentIndex(s.ExtractURLIndex);
  chbExtractEmail->setChecked(s.ExtractEmail);
  chbExtractPhone->setChecked(s.ExtractPhone);
  chbExtractFax->setChecked(s.ExtractFax);
  chbFollowOffsiteLink->setChecked(s.FollowOffsiteLink);
  cmbOffsiteMode->setCurrentIndex(static_cast<int>(s.OffsiteMode));
  cmbOffsiteRecursive->setCurrentIndex(s.OffsiteRecursive ? 1 : 0);
  rbOffsiteDepth->setChecked(s.OffsiteSpiderInMode == smDepth);
  rbOffsitePages->setChecked(s.OffsiteSpiderInMode == smPagesAmount);
  spOffsiteSpiderInDepth->setValue(s.OffsiteSpiderDepth);
  spOffsiteSpiderInPages->setValue(s.OffsiteSpiderPages);
  chbOffsiteFullURL->setChecked(s.OffsiteFullURL);
  chbStopOnEmail->setChecked(s.StopOnEmail);
  cmbStopOnEmailRule->setCurrentIndex(s.StopOnEmailRule);
  chbOffsiteBaseURL->setChecked(s.OffsiteBaseURL);
  SetMemoLines(memFilterURLInclude, s.FilterURLInclude);
  SetMemoLines(memFilterURLExclude, s.FilterURLExclude);
  chbFilterPageLastModified->setChecked(s.FilterPageLastModified);
  edtPageDate->setText(ToQString(s.PageDateText));
  edtPageTime->setText(ToQString(s.PageTimeText));
  chbFilterCheckDomain->setChecked(s.FilterCheckDomain);
  SetMemoLines(memFilterCheckDomainList, s.FilterCheckDomainList);
  SetMemoLines(memFilterTextKeywords, s.FilterTextKeywords);
  rbConditionOr->setChecked(!s.FilterTextAndCondition);
  rbConditionAnd->setChecked(s.FilterTextAndCondition);
  SetMemoLines(memFilterDataFaxInclude, s.FilterDataFaxInclude);
  SetMemoLines(memFilterDataPhoneInclude, s.FilterDataPhoneInclude);
  SetMemoLines(memFilterDataSiteExclude, s.FilterDataSiteExclude);
  SetMemoLines(memPhonePrefixes, s.PhonePrefixes);
  SetMemoLines(memFaxPrefixes, s.FaxPrefixes);
  spinNumberLength->setValue(s.NumberLength);
  spinTitleSize->setValue(s.TitleSize);
  spinDescriptionSize->setValue(s.DescriptionSize);
  spinKeywordsSize->setValue(s.KeywordsSize);
  spinBodySize->setValue(s.BodySize);
  cmbPageSizeFormat->setCurrentIndex(s.PageSizeFormat);
  cmbDateFormat->setEditText(ToQString(s.DateFormat));
  spinBlackHole->setValue(s.BlackHole);
  chbKeywordsDensityPhrase->setChecked(s.KeywordsDensityPhrase);
  edtExtentionsList->setText(ToQString(s.ExtentionFilter));
  spnRecordsLimit->setValue(s.RecordsLimit);
  chbExtractSearchEngineData->setChecked(s.ExtractSearchEngineData);
  spinTimeOut->setValue(s.ThreadTimeout);
  spnSiteTimeout->setValue(s.SiteTimeout);
  cmbAgent->setEditText(ToQString(s.AgentStr));
  edtUserName->setText(ToQString(s.UserName));
  edtUserPassword->setText(ToQString(s.UserPassword));
  rbDirect->setChecked(!s.UseProxy);
  rbUseProxy->setChecked(s.UseProxy);
  edtProxyAddress->setText(ToQString(s.ProxyAddress));
  edtProxyPort->setText(ToQString(s.ProxyPortText));
  edtProxyUserName->setText(ToQString(s.ProxyUserName));
  edtProxyPassword->setText(ToQString(s.ProxyPassword));
  FFilling = false;
}

// The reverse of LoadControls: writes the controls into the settings in one sweep, whichever of
// them changed. It must not run before the controls are loaded, or blank controls would overwrite
// the session. The search engine country and the email filter have no editable control here and
// are left alone.
void TfrmSessionSettings::StoreControls() {
  TSessionSettings& s = FSettings;
  s.SearchKeywords = MemoLines(memSearchKeywords);
  s.SingleURL = Text(edtStartingURL);
  s.URLListFileName = Text(edtURLFile);
  s.ExtractorMode = static_cast<TExtractorMode>(pgcSource->currentIndex());
  // With neither button checked this yields smDepth, while the offsite pair below tests the depth
  // button and yields smPagesAmount.
  s.SpiderInMode = rbSpiderPages->isChecked() ? smPagesAmount : smDepth;
  s.SpiderInDepth = spinSpiderInDepth->value();
  s.SpiderInPages = spinSpiderInPages->value();
  s.StayFullURL = chbStayFullURL->isChecked();
  s.SaveDataFolder = Text(edtSaveDataFolder);
  s.ExtractMeta = chbExtractMeta->isChecked();
  s.ExtractBody = chbExtractBody->isChecked();
  s.ExtractURL = chbExtractURL->isChecked();
  s.ExtractURLIndex = cmbExtractURL->currentIndex();
  s.ExtractEmail = chbExtractEmail->isChecked();
  s.ExtractPhone = chbExtractPhone->isChecked();
  s.ExtractFax = chbExtractFax->isChecked();
  s.FollowOffsiteLink = chbFollowOffsiteLink->isChecked();
  s.OffsiteMode = static_cast<TOffsiteMode>(cmbOffsiteMode->currentIndex());
  s.OffsiteRecursive = cmbOffsiteRecursive->currentIndex() == 1;
  s.OffsiteSpiderInMode = rbOffsiteDepth->isChecked() ? smDepth : smPagesAmount;
  s.OffsiteSpiderDepth = spOffsiteSpiderInDepth->value();
  s.OffsiteSpiderPages = spOffsiteSpiderInPages->value();
  s.OffsiteFullURL = chbOffsiteFullURL->isChecked();
  s.StopOnEmail = chbStopOnEmail->isChecked();
  s.StopOnEmailRule = cmbStopOnEmailRule->currentIndex();
  s.OffsiteBaseURL = chbOffsiteBaseURL->isChecked();
  s.FilterURLInclude = MemoLines(memFilterURLInclude);
  s.FilterURLExclude = MemoLines(memFilterURLExclude);
  s.FilterPageLastModified = chbFilterPageLastModified->isChecked();
  s.PageDateText = Text(edtPageDate);
  s.PageTimeText = Text(edtPageTime);
  s.FilterCheckDomain = chbFilterCheckDomain->isChecked();
  s.FilterCheckDomainList = MemoLines(memFilterCheckDomainList);
  s.FilterTextKeywords = MemoLines(memFilterTextKeywords);
  s.FilterTextAndCondition = rbConditionAnd->isChecked();
  s.FilterDataFaxInclude = MemoLines(memFilterDataFaxInclude);
  s.FilterDataPhoneInclude = MemoLines(memFilterDataPhoneInclude);
  s.FilterDataSiteExclude = MemoLines(memFilterDataSiteExclude);
  s.PhonePrefixes = MemoLines(memPhonePrefixes);
  s.FaxPrefixes = MemoLines(memFaxPrefixes);
  s.NumberLength = spinNumberLength->value();
  s.TitleSize = spinTitleSize->value();
  s.DescriptionSize = spinDescriptionSize->value();
  s.KeywordsSize = spinKeywordsSize->value();
  s.BodySize = spinBodySize->value();
  s.PageSizeFormat = cmbPageSizeFormat->currentIndex();
  s.DateFormat = Text(cmbDateFormat);
  s.BlackHole = spinBlackHole->value();
  s.KeywordsDensityPhrase = chbKeywordsDensityPhrase->isChecked();
  s.ExtentionFilter = Text(edtExtentionsList);
  s.RecordsLimit = spnRecordsLimit->value();
  s.ExtractSearchEngineData = chbExtractSearchEngineData->isChecked();
  s.ThreadTimeout = spinTimeOut->value();
  s.SiteTimeout = spnSiteTimeout->value();
  s.AgentStr = Text(cmbAgent);
  s.UserName = Text(edtUserName);
  s.UserPassword = Text(edtUserPassword);
  s.UseProxy = rbUseProxy->isChecked();
  s.ProxyAddress = Text(edtProxyAddress);
  s.ProxyPortText = Text(edtProxyPort);
  s.ProxyUserName = Text(edtProxyUserName);
  s.ProxyPassword = Text(edtProxyPassword);
}

// Brings the dialog in line with the selected source tab: moves the spidering panel there, then
// stores, derives the folder and refreshes the enabling. Prepare calls it directly, because the
// tab change made by LoadControls is ignored.
void TfrmSessionSettings::SourcePageChanged() {
  QWidget* page = pgcSource->currentWidget();
  // The search engine page has no place for the panel, which stays on its previous page and
  // disappears along with it.
  if (page != tbsSearchEngines) {
    if (pnlSpiderIn->parentWidget() != page) {
      pnlSpiderIn->parentWidget()->layout()->removeWidget(pnlSpiderIn);
      // Above the page's closing stretch.
      auto* layout = static_cast<QVBoxLayout*>(page->layout());
      // insertWidget gives the panel its new parent. On the URL list page, with caption, file row,
      // button row and stretch, count() is 4 and the panel lands at index 3.
      layout->insertWidget(layout->count() - 1, pnlSpiderIn);
    }
    // A Qt widget becomes hidden when its parent changes, so it has to be shown again.
    pnlSpiderIn->show();
  }
  // Comes first so that the new ExtractorMode is in the settings before the folder and the
  // enabling are derived from them.
  StoreControls();
  SetSaveFolder();
  UpdateButtons();
}

// Stores the controls, lets the namespace function of the same name work on the settings and shows
// the resulting folder in the edit.
void TfrmSessionSettings::SetSaveFolder() {
  StoreControls();
  // The qualifier is required: inside the class the plain name finds the member, which takes no
  // argument.
  UfrmSessionSettings::SetSaveFolder(FSettings);
  // The previous state is kept and put back, so a call made during a fill does not end that fill
  // early.
  const bool filling = FFilling;
  FFilling = true;
  edtSaveDataFolder->setText(ToQString(FSettings.SaveDataFolder));
  FFilling = filling;
}

// Applies the enabling that the namespace function derives from the settings, so StoreControls
// must have run for it to match the screen. Some flags drive several controls: SpiderInDepth also
// governs "Stay within full URL", and PageDate both date and time.
void TfrmSessionSettings::UpdateButtons() {
  const TEnabling e = UfrmSessionSettings::UpdateButtons(FSettings);
  chbFollowOffsiteLink->setEnabled(e.FollowOffsiteLink);
  spinSpiderInDepth->setEnabled(e.SpiderInDepth);
  chbStayFullURL->setEnabled(e.SpiderInDepth);
  spinSpiderInPages->setEnabled(e.SpiderInPages);
  cmbExtractURL->setEnabled(e.ExtractURLIndex);
  chbExtractBody->setEnabled(e.ExtractBody);
  edtPageDate->setEnabled(e.PageDate);
  edtPageTime->setEnabled(e.PageDate);
  // The list type is spelled out because line edits and labels have different pointer types, from
  // which a plain braced list could not be deduced.
  for (QWidget* w : std::initializer_list<QWidget*>{edtProxyAddress, edtProxyPort, edtProxyUserName,
                                                    edtProxyPassword, lblProxyAddress, lblProxyPort,
                                                    lblProxyUserName, lblProxyPassword})
    w->setEnabled(e.Proxy);
  cmbOffsiteMode->setEnabled(e.OffsiteMode);
  chbStopOnEmail->setEnabled(e.StopOnEmail);
  cmbOffsiteRecursive->setEnabled(e.OffsiteRecursive);
  // A disabled group box keeps its children disabled whatever is set on them. The flags for the
  // depth and pages fields inside it take effect only while the group itself is enabled.
  rgOffsiteSpiderWith->setEnabled(e.OffsiteSpiderWith);
  chbOffsiteBaseURL->setEnabled(e.OffsiteBaseURL);
  spOffsiteSpiderInDepth->setEnabled(e.OffsiteSpiderInDepth);
  chbOffsiteFullURL->setEnabled(e.OffsiteSpiderInDepth);
  spOffsiteSpiderInPages->setEnabled(e.OffsiteSpiderInPages);
  cmbStopOnEmailRule->setEnabled(e.StopOnEmailRule);
  // The page is looked up by widget, so the caption change does not depend on the tab's position.
  pgc->setTabText(pgc->indexOf(tbsOffsiteLinks), e.Follow ? QStringLiteral("Offsite links: Follow")
                                                          : QStringLiteral("Offsite links"));
  // These three depend on whether the owner assigned a callback, not on the session. Assign the
  // callbacks before Invoke, since enabling is evaluated here and not when a callback is set.
  btnSelectEngines->setEnabled(static_cast<bool>(ShowSearchEngines));
  btnSetEmailFilter->setEnabled(static_cast<bool>(SetEmailFilter));
  btnGenerateURLs->setEnabled(static_cast<bool>(GenerateURLs));
}

// Clears the list first, as it runs again after each successful SetEmailFilter and would otherwise
// add the rows twice. Each new item belongs to the tree passed to its constructor.
void TfrmSessionSettings::FillEmailFilterList() {
  lvwEmailFilter->clear();
  for (const auto& [caption, value] :
       UfrmSessionSettings::FillEmailFilterList(FSettings.FilterEmailOptions()))
    new QTreeWidgetItem(lvwEmailFilter, {ToQString(caption), ToQString(value)});
}

// Maps a checked field to the control that edits it. ShowFailures uses the result without testing
// for null, so a field that a check can report needs a case here. There is no default branch,
// which lets compilers that warn about unhandled enumerators point out a missing one.
QWidget* TfrmSessionSettings::FieldWidget(TCheckedField AField) const {
  switch (AField) {
    case TCheckedField::SpiderInDepth:
      return spinSpiderInDepth;
    case TCheckedField::SpiderInPages:
      return spinSpiderInPages;
    case TCheckedField::OffsiteSpiderInDepth:
      return spOffsiteSpiderInDepth;
    case TCheckedField::OffsiteSpiderInPages:
      return spOffsiteSpiderInPages;
    case TCheckedField::ThreadTimeout:
      return spinTimeOut;
    case TCheckedField::SiteTimeout:
      return spnSiteTimeout;
    case TCheckedField::BlackHole:
      return spinBlackHole;
    case TCheckedField::ProxyPort:
      return edtProxyPort;
    case TCheckedField::FilterTextKeywords:
      return memFilterTextKeywords;
    case TCheckedField::FilterDataPhoneInclude:
      return memFilterDataPhoneInclude;
    case TCheckedField::FilterDataFaxInclude:
      return memFilterDataFaxInclude;
    case TCheckedField::StartingURL:
      return edtStartingURL;
    case TCheckedField::SearchKeywords:
      return memSearchKeywords;
    case TCheckedField::FilterURLInclude:
      return memFilterURLInclude;
    case TCheckedField::FilterURLExclude:
      return memFilterURLExclude;
    case TCheckedField::FilterCheckDomainList:
      return memFilterCheckDomainList;
    case TCheckedField::FilterDataSiteExclude:
      return memFilterDataSiteExclude;
    case TCheckedField::PhonePrefixes:
      return memPhonePrefixes;
    case TCheckedField::FaxPrefixes:
      return memFaxPrefixes;
  }
  return nullptr;
}

// Expects at least one failure, because it takes front(); Check calls it only for a non-empty
// list.
void TfrmSessionSettings::ShowFailures(const std::vector<TCheckFailure>& AFailures) {
  // One box names every bad field; the first of them is shown and focused.
  platform::MessageDlg(FailuresText(AFailures), platform::TMsgDlgType::mtError, platform::mbOK);
  const TCheckFailure& first = AFailures.front();
  // Relies on the Page values matching the order in which Build adds the tabs.
  pgc->setCurrentIndex(static_cast<int>(first.Page));
  // The selected source page is the session's mode: showing a field never changes it.
  FieldWidget(first.Field)->setFocus();
}

// Runs the checks used while editing; the radio, editingFinished and tab handlers ignore the
// result and call it for its messages. OK goes through CheckSettings instead.
bool TfrmSessionSettings::ValidateControls() {
  return Check(UfrmSessionSettings::ValidateControls);
}

// Shared frame for both sets of checks: stores the controls so that the checks see what is on the
// screen, runs them, shows corrected dates and reports failures. Returns true when there were
// none.
bool TfrmSessionSettings::Check(
    const std::function<std::vector<TCheckFailure>(TSessionSettings&)>& AChecks) {
  StoreControls();
  const std::vector<TCheckFailure> failures = AChecks(FSettings);
  // A page date or time that did not convert was set to now.
  const bool filling = FFilling;
  // Set before the two texts are written and then put back to its former value, so that a
  // surrounding fill keeps its protection.
  FFilling = true;
  edtPageDate->setText(ToQString(FSettings.PageDateText));
  edtPageTime->setText(ToQString(FSettings.PageTimeText));
  FFilling = filling;
  if (!failures.empty()) ShowFailures(failures);
  return failures.empty();
}

void TfrmSessionSettings::btnOKClick() {
  // On failure the dialog simply stays open, with the first bad field shown by Check.
  if (Check(CheckSettings)) accept();
}

// Brings the dialog to its starting state: controls loaded, histories listed, first tab in front.
// The histories are filled after the first load, which is why the two combo texts are set a second
// time.
void TfrmSessionSettings::Prepare() {
  LoadControls();
  // Also stores the controls and recomputes the folder, so the settings may already change here,
  // before the user has done anything.
  SourcePageChanged();
  // Clearing the combos empties their edits; without the guard those empty texts would be stored,
  // and there would be nothing left to set them from below.
  FFilling = true;
  edtStartingURL->clear();
  edtURLFile->clear();
  if (FAppSettings) {
    for (const std::string& url : FAppSettings->StartingURLHistory)
      edtStartingURL->addItem(ToQString(url));
    for (const std::string& file : FAppSettings->URLFileHistory)
      edtURLFile->addItem(ToQString(file));
  }
  // Adding the first entry to an empty combo selects it and puts it in the edit. With a history of
  // "a" and "b" the edit would show "a", so the session's own text is put back.
  edtStartingURL->setEditText(ToQString(FSettings.SingleURL));
  edtURLFile->setEditText(ToQString(FSettings.URLListFileName));
  FFilling = false;
  FillEmailFilterList();
  pgc->setCurrentIndex(0);
  btnOK->setFocus();
}

// Shows the dialog and returns true only if OK was accepted. Calling it again is possible, as
// Prepare refills the controls each time.
bool TfrmSessionSettings::Invoke() {
  // Cancel gives the session back what it held when the dialog opened: an edit that OK would
  // refuse must not reach the crawl.
  TSessionSettings opened;
  // Must precede Prepare, which already writes to the settings through SourcePageChanged. A copy
  // taken later would make Cancel restore altered values.
  opened.AssignSettings(FSettings);
  Prepare();
  const bool ok = exec() == QDialog::Accepted;
  // The histories below read the settings, so the final state of the controls is stored first.
  StoreControls();
  // The typed texts join the histories however the dialog was closed.
  if (FAppSettings) {
    AddHistory(FAppSettings->URLFileHistory, FSettings.URLListFileName);
    AddHistory(FAppSettings->StartingURLHistory, FSettings.SingleURL);
  }
  // Comes after the histories: restoring earlier would replace the typed texts with the old ones
  // before AddHistory could read them. Closing with Escape or the window button takes this path as
  // well.
  if (!ok) FSettings.AssignSettings(opened);
  return ok;
}

}  // namespace UfrmSessionSettings
