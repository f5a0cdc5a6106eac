#pragma once
// The "Run filtering tool for emails" command of the main window: the filtering tool opens on the
// e-mail result table with a copy of the session's filter settings, made at the first opening and
// kept, with the changes made in the tool, until the engine is replaced. Qt-free; main thread only.
#include <functional>
#include <memory>

#include "emailfilter/UEmailFilterOptions.h"
#include "emailfilter/UEmailFilterTool.h"
#include "platform/MemTable.h"

namespace UEmailFilterAction {

using UEmailFilterOptions::TEmailFilterOptions;

// The hint of the tool button on the "Emails" tab (action actEmailFilter).
extern const char* const SEmailFilterHint;  // "Run filtering tool for emails"

// Shows the tool's window modally; returns when the user closes it.
using TShowEmailFilter = std::function<void(UEmailFilterTool::TFrmEmailFilterMain&)>;

class TEmailFilterAction {
 public:
  // Opens the tool on the rows of mtEmails (fields "Email", "URL", "Title"). The first call after
  // creation or Reset copies ASessionOptions; later calls reuse that copy. Errors are ignored.
  void actEmailFilterExecute(const platform::TMemTable& mtEmails,
                             TEmailFilterOptions& ASessionOptions,
                             const TShowEmailFilter& AShowModal);
  // The engine was replaced: the next opening starts from that session's settings again.
  void Reset() { FEmailFilter.reset(); }
  // The tool's copy of the settings; null until the tool was first opened.
  TEmailFilterOptions* EmailFilter() const { return FEmailFilter.get(); }

 private:
  std::unique_ptr<TEmailFilterOptions> FEmailFilter;
};

}  // namespace UEmailFilterAction
