#include "Generic/UDownloadJob.h"

#include <gtest/gtest.h>

#include "support/DownloadFixture.h"

namespace {

using testsupport::THttpResponse;
using UDownloadJob::rtData;
using UDownloadJob::rtFile;

class DownloadJobTest : public testsupport::DownloadFixture {};

TEST_F(DownloadJobTest, TextPageStaysInMemory) {
  server.Route("/page", THttpResponse::Ok("<html>hi</html>", "text/html; charset=utf-8"));
  auto job = Run(server.Url("/page"));
  EXPECT_TRUE(job->Success()) << job->StatusText();
  EXPECT_EQ(job->ResourceType(), rtData);
  EXPECT_EQ(job->ResourceData(), "<html>hi</html>");
  for (auto& s : StatusTexts(job.get())) std::cerr << s << "\n";
}

}  // namespace
