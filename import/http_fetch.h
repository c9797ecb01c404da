#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

namespace quavis {

// Whether the name is an http:// or https:// URL (any case of the scheme).
bool IsHttpUrl(const std::string& name);

// What a fetch may take. The environment can shorten them (our knobs for
// slow links and tests): QUAVIS_HTTP_TIMEOUT seconds for the whole answer,
// QUAVIS_HTTP_MAX_BYTES for its size.
struct FetchLimits {
  long connect_seconds = 15;
  long total_seconds = 120;
  int64_t max_bytes = int64_t{256} << 20;  // as decoded
  static FetchLimits FromEnvironment();
};

// A validator of the last answer, for a conditional request.
struct FetchValidators {
  std::string etag;
  std::string last_modified;
};

struct FetchResult {
  enum class Outcome { kBody, kNotModified, kFailed, kStopped };
  Outcome outcome = Outcome::kFailed;
  std::string error;  // one line: "HTTP 404 Not Found: URL", the reason the transfer failed
  FetchValidators validators;  // of this answer
};

// Fetches the URL into the file at body (written over) through libcurl:
// http and https only, redirects followed up to 5, gzip and deflate taken,
// certificates checked against the system's store, the proxy variables
// (http_proxy, https_proxy, no_proxy) honoured. A status of 400 and up is a
// failure, and so is an answer cut short or over the size bound. With
// validators the request is conditional; a 304 is kNotModified. stop, when
// set meanwhile, ends the transfer (kStopped).
FetchResult Fetch(const std::string& url, const std::filesystem::path& body,
                  const FetchLimits& limits, const FetchValidators* validators = nullptr,
                  const std::atomic<bool>* stop = nullptr);

}  // namespace quavis
