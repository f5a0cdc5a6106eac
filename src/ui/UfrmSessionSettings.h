#pragma once
// The "Session settings" dialog over the current session's settings. The controls are loaded
// from the settings when the dialog is shown and written back whenever they change, so Cancel
// keeps what was typed, as the settings are the controls. The rules live in
// USessionSettingsRules; this class places the controls and wires their events.
#include <QDialog>
#include <functional>
#include <string>

#include "frontend/USessionSettingsRules.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class QWidget;

namespace UAppSettings {
class TAppSettings;
}

namespace UfrmSessionSettings {

class TfrmSessionSettings : public QDialog {
  Q_OBJECT

 public:
  TfrmSessionSettings(TSessionSettings& ASettings, UAppSettings::TAppSettings* AAppSettings,
                      QWidget* AParent = nullptr);

  // Shows the dialog modally; true when it was closed with OK. The histories of the two
  // drop-downs take their texts however it was closed.
  bool Invoke();
  // Shows the dialog without its modal loop (tests and screenshots); Invoke's first steps run.
  void Prepare();
  // The number checks; failures are named in one message and the first one's page and field
  // selected; true when all pass.
  bool ValidateControls();
  // OK: closes with OK when every check passes (numbers, starting URL, patterns, list lengths).
  void btnOKClick();

  // Sub-windows built elsewhere; without them their buttons are disabled.
  std::function<std::string(const std::string&)> ShowSearchEngines;
  std::function<bool()> SetEmailFilter;
  std::function<bool()> GenerateKeywords;
  std::function<bool(std::string&)> GenerateURLs;

  QTabWidget* Pages() const { return pgc; }
  QTabWidget* SourcePages() const { return pgcSource; }

 private:
  void Build();
  QWidget* BuildSource();
  QWidget* BuildOffsite();
  QWidget* BuildFilterURL();
  QWidget* BuildFilterText();
  QWidget* BuildFilterData();
  QWidget* BuildParser();
  QWidget* BuildConnection();
  void LoadControls();
  // Takes every control's value into the settings.
  void StoreControls();
  void SourcePageChanged();
  void UpdateButtons();
  void SetSaveFolder();
  void FillEmailFilterList();
  void ShowFailures(const std::vector<TCheckFailure>& AFailures);
  // Runs AChecks on the settings as the controls hold them; true when none fails, else one
  // message names every failure.
  bool Check(const std::function<std::vector<TCheckFailure>(TSessionSettings&)>& AChecks);
  QWidget* FieldWidget(TCheckedField AField) const;
  void WireEvents();

  TSessionSettings& FSettings;
  UAppSettings::TAppSettings* FAppSettings;
  bool FFilling = false;  // controls are being loaded: their change events do nothing
  std::string FDefaultExtentionsList;

  QTabWidget *pgc, *pgcSource;
  QWidget *tbsSource, *tbsSearchEngines, *tbsSite, *tbsURLList, *tbsOffsiteLinks, *tbsConnection;
  QWidget* pnlSpiderIn;
  QLabel* lblCurrentEngine;
  QPlainTextEdit* memSearchKeywords;
  QPushButton *btnSelectEngines, *btnGenerateKeywords, *btnGenerateURLs, *btnBrowseURLFile,
      *btnBrowseFolder, *btnSetEmailFilter, *btnOK, *btnCancel;
  QComboBox *edtStartingURL, *edtURLFile;
  QRadioButton *rbSpiderDepth, *rbSpiderPages;
  QSpinBox *spinSpiderInDepth, *spinSpiderInPages;
  QCheckBox* chbStayFullURL;
  QLineEdit* edtSaveDataFolder;
  QCheckBox *chbExtractMeta, *chbExtractBody, *chbExtractURL, *chbExtractEmail, *chbExtractPhone,
      *chbExtractFax;
  QComboBox* cmbExtractURL;
  // Offsite links
  QCheckBox* chbFollowOffsiteLink;
  QComboBox *cmbOffsiteMode, *cmbOffsiteRecursive, *cmbStopOnEmailRule;
  QGroupBox* rgOffsiteSpiderWith;
  QRadioButton *rbOffsiteDepth, *rbOffsitePages;
  QSpinBox *spOffsiteSpiderInDepth, *spOffsiteSpiderInPages;
  QCheckBox *chbOffsiteFullURL, *chbStopOnEmail, *chbOffsiteBaseURL;
  // Filters
  QPlainTextEdit *memFilterURLInclude, *memFilterURLExclude, *memFilterCheckDomainList,
      *memFilterTextKeywords, *memFilterDataFaxInclude, *memFilterDataPhoneInclude,
      *memFilterDataSiteExclude;
  QCheckBox *chbFilterPageLastModified, *chbFilterCheckDomain;
  QLineEdit *edtPageDate, *edtPageTime;
  QRadioButton *rbConditionOr, *rbConditionAnd;
  QTreeWidget* lvwEmailFilter;
  // Parser
  QPlainTextEdit *memPhonePrefixes, *memFaxPrefixes;
  QSpinBox *spinNumberLength, *spinTitleSize, *spinDescriptionSize, *spinKeywordsSize,
      *spinBodySize, *spinBlackHole, *spnRecordsLimit;
  QComboBox *cmbPageSizeFormat, *cmbDateFormat;
  QCheckBox *chbKeywordsDensityPhrase, *chbExtractSearchEngineData;
  QLineEdit* edtExtentionsList;
  // Connection
  QSpinBox *spinTimeOut, *spnSiteTimeout;
  QComboBox* cmbAgent;
  QLineEdit *edtUserName, *edtUserPassword, *edtProxyAddress, *edtProxyPort, *edtProxyUserName,
      *edtProxyPassword;
  QRadioButton *rbDirect, *rbUseProxy;
  QLabel *lblProxyAddress, *lblProxyPort, *lblProxyUserName, *lblProxyPassword;
};

}  // namespace UfrmSessionSettings
