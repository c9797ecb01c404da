/*
 * Downloads a URL into a file through a libcurl that is opened at run time, and sorts the end of
 * the transfer into one of four outcomes. Fetch sets up a handle whose callbacks OnBody, OnHeader
 * and OnProgress run inside easy_perform and share one Transfer with it. A callback can tell
 * libcurl little more than to go on or to stop, so it leaves the reason in the Transfer, and Fetch
 * reads that before it looks at libcurl's own code.
 */
#include "import/http_fetch.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "common/eventfile.h"

namespace quavis {

namespace {

constexpr long kMaxRedirects = 5;

// libcurl is loaded when a URL is first fetched, so that the dialogue and a
// file's import start without it and the libraries it brings.
struct Curl {
  CURLcode (*global_init)(long);
  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_perform)(CURL*);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  const char* (*easy_strerror)(CURLcode);
  void (*easy_cleanup)(CURL*);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);
};

constexpr const char* kCurlLibrary = "libcurl.so.4";

// The library's functions, or null when it is not there.
const Curl* LoadCurl() {
  // The static is set once, even with several threads calling, and a failure is remembered too:
  // after a null, later calls do not look for the library again.
  static const Curl* const loaded = []() -> const Curl* {
    // RTLD_NOW makes a library with unresolved symbols fail here instead of at a first call in the
    // middle of a transfer.
    void* library = ::dlopen(kCurlLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    static Curl curl;
    bool all = true;
    // Casts each symbol to the type of the pointer it fills. One missing name leaves all false for
    // good, so no caller gets a table with a null entry.
    const auto find = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(library, name));
      all = all && fn != nullptr;
    };
    find(curl.global_init, "curl_global_init");
    find(curl.easy_init, "curl_easy_init");
    find(curl.easy_setopt, "curl_easy_setopt");
    find(curl.easy_perform, "curl_easy_perform");
    find(curl.easy_getinfo, "curl_easy_getinfo");
    find(curl.easy_strerror, "curl_easy_strerror");
    find(curl.easy_cleanup, "curl_easy_cleanup");
    find(curl.slist_append, "curl_slist_append");
    find(curl.slist_free_all, "curl_slist_free_all");
    if (!all) return nullptr;
    // Runs once and before the first easy handle, since callers reach easy_init through the
    // pointer returned here.
    curl.global_init(CURL_GLOBAL_DEFAULT);
    return &curl;
  }();
  return loaded;
}

// Lives on Fetch's stack for one transfer; libcurl holds its address until easy_perform returns.
struct Transfer {
  int fd = -1;
  int64_t written = 0;
  int64_t max_bytes = 0;
  bool too_big = false;
  bool write_failed = false;
  int write_errno = 0;
  std::string status_line;  // of the last answer
  FetchValidators validators;
  const std::atomic<bool>* stop = nullptr;
};

// Takes a piece of the body after decoding. Returning less than n makes libcurl give up with a
// general write error, so too_big or write_failed is set first to keep the real reason.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t n = size * count;
  // Checked before anything of the piece is written: with a bound of 1000 and 900 written, 100
  // more bytes pass and 101 end the transfer.
  if (t.written + static_cast<int64_t>(n) > t.max_bytes) {
    t.too_big = true;
    return 0;  // ends the transfer
  }
  // write may take part of the data, so it goes on from done until the whole piece is in the file.
  for (size_t done = 0; done < n;) {
    const ssize_t w = ::write(t.fd, data + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      t.write_failed = true;
      // A write that returns 0 sets no errno, so a full disk is reported in its place.
      t.write_errno = w < 0 ? errno : ENOSPC;
      return 0;
    }
    done += static_cast<size_t>(w);
  }
  t.written += static_cast<int64_t>(n);
  return n;
}

std::string TrimLine(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  return std::string(s);
}

// libcurl calls this for each header line, which has no terminating null. It must return the full
// length even for lines it ignores, or the transfer ends as failed.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // Each answer of a redirect chain starts anew.
    t.status_line = TrimLine(line);
    // Without this, the ETag of a redirect would stay when the last answer has none, and be sent
    // back later as if it belonged to that answer.
    t.validators = {};
    return line.size();
  }
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return line.size();
  // Header names have no fixed case and HTTP/2 sends them in small letters, so they are compared
  // in small letters.
  std::string name(line.substr(0, colon));
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string value = TrimLine(line.substr(colon + 1));
  // An overlong validator is dropped, not cut: the next request then goes without it, where a cut
  // one could not match.
  if (value.size() > 1024) return line.size();
  if (name == "etag") t.validators.etag = value;
  if (name == "last-modified") t.validators.last_modified = value;
  return line.size();
}

// A result other than 0 makes libcurl end with CURLE_ABORTED_BY_CALLBACK, which Fetch turns into
// kStopped.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto& t = *static_cast<Transfer*>(user);
  return t.stop && t.stop->load() ? 1 : 0;
}

// "Not Found" from "HTTP/1.1 404 Not Found"; HTTP/2 gives no phrase.
std::string Reason(const std::string& status_line, long code) {
  // In "HTTP/1.1 404 Not Found" the spaces are at 8 and 12 and the phrase starts at 13. "HTTP/2
  // 404" has no second space, so the phrase comes from the table below.
  const size_t first = status_line.find(' ');
  const size_t second = first == std::string::npos ? first : status_line.find(' ', first + 1);
  if (second != std::string::npos && second + 1 < status_line.size()) {
    return status_line.substr(second + 1);
  }
  switch (code) {
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 408:
      return "Request Timeout";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    default:
      return code < 500 ? "Client Error" : "Server Error";
  }
}

// The whole text must be a number above zero: "30" counts, while "30s", "0", "-5" and an empty
// value give the fallback.
long PositiveEnv(const char* name, long fallback) {
  const char* value = std::getenv(name);
  if (!value || !*value) return fallback;
  char* end = nullptr;
  const long n = std::strtol(value, &end, 10);
  return *end == '\0' && n > 0 ? n : fallback;
}

}  // namespace

bool IsHttpUrl(const std::string& name) {
  const auto starts = [&](std::string_view scheme) {
    if (name.size() <= scheme.size()) return false;
    for (size_t i = 0; i < scheme.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(name[i])) != scheme[i]) return false;
    }
    return true;
  };
  return starts("http://") || starts("https://");
}

FetchLimits FetchLimits::FromEnvironment() {
  FetchLimits limits;
  limits.total_seconds = PositiveEnv("QUAVIS_HTTP_TIMEOUT", limits.total_seconds);
  // Connecting is part of the whole time: a total of 10 s brings the 15 s for connecting down to
  // 10.
  limits.connect_seconds = std::min(limits.connect_seconds, limits.total_seconds);
  limits.max_bytes = PositiveEnv("QUAVIS_HTTP_MAX_BYTES", static_cast<long>(limits.max_bytes));
  return limits;
}

FetchResult Fetch(const std::string& url, const std::filesystem::path& body,
                  const FetchLimits& limits, const FetchValidators* validators,
                  const std::atomic<bool>* stop) {
  // The outcome starts as kFailed, so an early return has to set no more than the error.
  FetchResult result;
  const Curl* const api = LoadCurl();
  if (!api) {
    result.error = std::string(kCurlLibrary) +
                   " is not installed (Debian: libcurl4), so URLs cannot be fetched: " + url;
    return result;
  }
  Transfer t;
  t.max_bytes = limits.max_bytes;
  t.stop = stop;
  // Emptied before the transfer starts, so the former body is gone even after a 304 or a failure.
  // The file holds a whole answer just when the outcome is kBody.
  t.fd = ::open(body.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (t.fd < 0) {
    result.error = FileErrorText(errno) + ": " + body.string();
    return result;
  }
  CURL* curl = api->easy_init();
  if (!curl) {
    ::close(t.fd);
    result.error = "cannot start a transfer: " + url;
    return result;
  }
  char message[CURL_ERROR_SIZE] = {0};
  // libcurl copies each header's text but not the list, which must therefore last until
  // easy_perform is done.
  curl_slist* headers = nullptr;
  if (validators && !validators->etag.empty()) {
    headers = api->slist_append(headers, ("If-None-Match: " + validators->etag).c_str());
  }
  if (validators && !validators->last_modified.empty()) {
    headers =
        api->slist_append(headers, ("If-Modified-Since: " + validators->last_modified).c_str());
  }
  api->easy_setopt(curl, CURLOPT_URL, url.c_str());
  api->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  api->easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  api->easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  api->easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  api->easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");  // every coding libcurl decodes
  api->easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limits.connect_seconds);
  api->easy_setopt(curl, CURLOPT_TIMEOUT, limits.total_seconds);
  // Refuses an answer whose announced length is over the bound before its body comes. One without
  // a length, or one that grows when decoded, is caught in OnBody.
  api->easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_bytes));
  // Keeps libcurl from using signals for its timeouts, which would disturb the rest of the
  // process.
  api->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  api->easy_setopt(curl, CURLOPT_USERAGENT, "seisin (quavis)");
  api->easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
  api->easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  api->easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  api->easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
  api->easy_setopt(curl, CURLOPT_HEADERDATA, &t);
  // libcurl calls the progress function only when this is switched off, so without it stop would
  // go unnoticed.
  api->easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  api->easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  api->easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  if (headers) api->easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  const CURLcode code = api->easy_perform(curl);
  long status = 0;
  api->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  // EINVAL comes from a file that does not support syncing and is no loss of data.
  const bool synced = ::fsync(t.fd) == 0 || errno == EINVAL;
  ::close(t.fd);
  result.validators = t.validators;
  const std::string bound = std::to_string(limits.max_bytes >> 20) + " MiB";
  // The order matters: a refusal by OnBody also arrives as a code other than CURLE_OK, so too_big
  // and write_failed are asked before the general case, whose text would hide them.
  if (code == CURLE_ABORTED_BY_CALLBACK) {
    result.outcome = FetchResult::Outcome::kStopped;
  } else if (t.too_big || code == CURLE_FILESIZE_EXCEEDED) {
    result.error =
        "the answer is larger than " +
        (limits.max_bytes >= (1 << 20) ? bound : std::to_string(limits.max_bytes) + " bytes") +
        ": " + url;
  } else if (t.write_failed) {
    result.error = FileErrorText(t.write_errno) + ": " + body.string();
  } else if (code != CURLE_OK) {
    // The buffer stays empty when libcurl has no detail to give; the general text for the code
    // then stands in.
    const std::string reason = *message ? message : api->easy_strerror(code);
    result.error = reason + ": " + url;
  } else if (status == 304 && validators) {
    result.outcome = FetchResult::Outcome::kNotModified;
  } else if (status >= 400 || (status >= 300 && status != 304)) {
    result.error =
        "HTTP " + std::to_string(status) + " " + Reason(t.status_line, status) + ": " + url;
  } else if (!synced) {
    result.error = FileErrorText(errno) + ": " + body.string();
  } else {
    result.outcome = FetchResult::Outcome::kBody;
  }
  if (headers) api->slist_free_all(headers);
  api->easy_cleanup(curl);
  return result;
}

}  // namespace quavis
