/*
 * Copies the e-mail table's rows into a list and starts the filtering tool on it with the options
 * kept in this object. The session's options are read only while no copy is held, so later changes
 * to them do not reach the tool until Reset.
 */
#include "ui/UEmailFilterAction.h"

#include <exception>
#include <string>
#include <vector>

namespace UEmailFilterAction {

const char* const SEmailFilterHint = "Run filtering tool for emails";

void TEmailFilterAction::actEmailFilterExecute(const platform::TMemTable& mtEmails,
                                               TEmailFilterOptions& ASessionOptions,
                                               const TShowEmailFilter& AShowModal) {
  try {
    if (!FEmailFilter) {
      // The copy is filled before it is stored: if Assign throws, FEmailFilter stays null and the
      // next call tries again.
      auto copy = std::make_unique<TEmailFilterOptions>();
      copy->Assign(&ASessionOptions);
      FEmailFilter = std::move(copy);
    }
    // The field positions are looked up once and serve all rows.
    const int email = mtEmails.FieldByName("Email");
    const int url = mtEmails.FieldByName("URL");
    const int title = mtEmails.FieldByName("Title");
    std::vector<UEmailFilterTool::TEmailItem> rows;
    rows.reserve(mtEmails.RecordCount());
    for (size_t row = 0; row < mtEmails.RecordCount(); ++row)
      rows.push_back({std::string(mtEmails.Text(row, email)),
                      std::string(mtEmails.Text(row, url)),
                      std::string(mtEmails.Text(row, title)),
                      {}});
    UEmailFilterTool::InvokeEmailFiltering(std::move(rows), *FEmailFilter, AShowModal);
  } catch (const std::exception&) {
    // The command fails quietly; the window stays as it was.
  }
}

}  // namespace UEmailFilterAction
