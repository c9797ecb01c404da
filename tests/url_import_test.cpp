// seisin --import URL: the catalog a local test server answers with, and
// every way the answer can fail, each one line, status 1 and nothing written.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/http_server.h"
#include "tests/run_command.h"
#include "tests/scratch_dir.h"

namespace quavis::testing {
namespace {

// One event whose fields fix the record expected below: time is in milliseconds since 1970, and
// 1562383153040 falls on 6 July 2019 at 03:19:13 UTC, hence file EQJUL19.DAT and a record starting
// 06,0319. The later updated time would give 0800, so mixing up the two would show. The depth of 8
// has no place in the record.
const char* const kFeed =
    R"({"type":"FeatureCollection","features":[)"
    R"({"type":"Feature","properties":{"mag":7.1,"time":1562383153040,"updated":1562400000000,)"
    R"("type":"earthquake","ids":",ci38457511,"},"geometry":{"type":"Point",)"
    R"("coordinates":[-117.599,35.77,8]},"id":"ci38457511"}]})";

std::string Gzip(const std::string& text) {
  z_stream z{};
  // Window bits of 31 are 15 for the largest window plus 16, which makes zlib write a gzip header
  // and trailer instead of its own.
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
  // The bound is asked for after the init because it depends on those settings; a buffer this
  // large lets the single Z_FINISH call below complete the stream.
  std::string out(deflateBound(&z, text.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  // Drops the unused tail, which would otherwise be sent as bytes after the gzip trailer.
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

HttpAnswer Serve(const HttpRequest& request) {
  HttpAnswer a;
  // The feed is the default answer, so the slow, cut and huge paths differ from a good reply only
  // in how it is delivered.
  a.body = kFeed;
  if (request.path == "/feed") return a;
  if (request.path == "/gzip") {
    a.body = Gzip(kFeed);
    a.headers.push_back({"Content-Encoding", "gzip"});
    return a;
  }
  if (request.path == "/moved") {
    a = {302, "Found", {{"Location", "/feed"}}, ""};
    return a;
  }
  // Redirects to itself, so only a limit on redirects ends the fetch.
  if (request.path == "/loop") return {302, "Found", {{"Location", "/loop"}}, ""};
  // Held until the server stops: only the fetch's own time limit ends it.
  if (request.path == "/slow") a.delay_ms = 600000;
  if (request.path == "/cut") a.cut_short = true;
  // Claims 300 MiB, above the 256 MiB limit named in the expected message, while the body stays
  // the short feed.
  if (request.path == "/huge") a.claimed_length = 300LL << 20;
  if (request.path == "/fail") return {500, "Internal Server Error", {}, "oops"};
  if (request.path == "/missing") return {404, "Not Found", {}, "<html>no</html>"};
  return a;
}

class UrlImportTest : public ::testing::Test {
 protected:
  // Changes this process's environment, which the programs it starts inherit.
  void SetUp() override {
    // Nothing goes through a proxy of the machine the tests run on.
    ::setenv("no_proxy", "*", 1);
    // The programs' own time limit: a loaded machine takes its time.
    ::unsetenv("QUAVIS_HTTP_TIMEOUT");
  }
};

TEST_F(UrlImportTest, AFeedImportsAsAFileDoesPlainGzippedOrRedirected) {
  HttpServer server(Serve);
  for (const char* path : {"/feed", "/gzip", "/moved"}) {
    SCOPED_TRACE(path);
    // A new home for each path, so the event counts as new every time and the file holds exactly
    // one record.
    ScratchDir home, scratch;
    const auto r = Seisin({"--import", server.Url(path), "--home", home.path().string()}, scratch);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("1 event imported (1 new"), std::string::npos) << r.out;
    EXPECT_EQ(ReadBytes(home / "EQJUL19.DAT"), "06,0319, 7.1 -117.599  35.77 \r\n");
  }
}

TEST_F(UrlImportTest, EveryFailureIsOneLineWithStatusOneAndWritesNothing) {
  HttpServer server(Serve);
  const RefusingPort refusing;
  const std::string down = refusing.Url("/feed");
  const struct {
    std::string url;
    std::string says;
    // Null keeps the program's own limit; only the slow case sets one, of 1.
    const char* time_limit = nullptr;  // QUAVIS_HTTP_TIMEOUT
  } cases[] = {
      {server.Url("/missing"), "seisin: HTTP 404 Not Found: " + server.Url("/missing") + "\n"},
      {server.Url("/fail"),
       "seisin: HTTP 500 Internal Server Error: " + server.Url("/fail") + "\n"},
      {server.Url("/cut"), "transfer closed with"},
      {server.Url("/slow"), "Operation timed out", "1"},
      {server.Url("/huge"), "seisin: the answer is larger than 256 MiB: " + server.Url("/huge")},
      {server.Url("/loop"), "Maximum (5) redirects followed"},
      {down, "Couldn't connect to server"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    ScratchDir home, scratch;
    if (c.time_limit) ::setenv("QUAVIS_HTTP_TIMEOUT", c.time_limit, 1);
    const auto r = Seisin({"--import", c.url, "--home", home.path().string()}, scratch);
    ::unsetenv("QUAVIS_HTTP_TIMEOUT");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    // One newline in all, so an extra line of diagnostics fails the case even when the expected
    // text is there.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // Checked separately because several expected texts, such as the timeout, do not include the
    // URL.
    EXPECT_NE(r.err.find(c.url), std::string::npos) << r.err;
    EXPECT_TRUE(FilesIn(home.path()).empty());
  }
}

// What the URL answers is taken by its content, as a file's is.
TEST_F(UrlImportTest, AnAnswerThatIsNoCatalogSaysSoWithTheUrl) {
  HttpServer server([](const HttpRequest&) {
    return HttpAnswer{200, "OK", {}, "<html><body>maintenance</body></html>"};
  });
  ScratchDir home, scratch;
  const auto r = Seisin({"--import", server.Url("/q"), "--home", home.path().string()}, scratch);
  // The transfer itself succeeds with 200, so the status is 2 for unusable content, not the 1 of a
  // failed fetch.
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find(server.Url("/q") + ": not a catalog (XML with root element html)"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(FilesIn(home.path()).empty());
}

}  // namespace
}  // namespace quavis::testing
