#include "import/quakeml_catalog.h"

#include <expat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "common/eventfile.h"
#include "import/catalog_fields.h"
#include "import/quakeml_event.h"

namespace quavis {

namespace {

// Names arrive as "namespace|local" (or "local" without a namespace).
constexpr char kNamespaceSeparator = '|';

// The elements the reader follows; everything else is passed over.
enum class Tag : unsigned char {
  kOther,
  kQuakeMl,
  kEventParameters,
  kEvent,
  kOrigin,
  kMagnitude,
  kTime,
  kLatitude,
  kLongitude,
  kMag,
  kValue,
  kType,
  kPreferredOrigin,
  kPreferredMagnitude,
  kCreationInfo,
  kCreationTime,
};

// The tag of an element from its local name and its parent.
Tag TagOf(std::string_view local, Tag parent, size_t depth) {
  switch (parent) {
    case Tag::kOther:
      return depth == 0 && local == "quakeml" ? Tag::kQuakeMl : Tag::kOther;
    case Tag::kQuakeMl:
      return local == "eventParameters" ? Tag::kEventParameters : Tag::kOther;
    case Tag::kEventParameters:
      return local == "event" ? Tag::kEvent : Tag::kOther;
    case Tag::kEvent:
      if (local == "origin") return Tag::kOrigin;
      if (local == "magnitude") return Tag::kMagnitude;
      if (local == "type") return Tag::kType;
      if (local == "preferredOriginID") return Tag::kPreferredOrigin;
      if (local == "preferredMagnitudeID") return Tag::kPreferredMagnitude;
      if (local == "creationInfo") return Tag::kCreationInfo;
      return Tag::kOther;
    case Tag::kCreationInfo:
      return local == "creationTime" ? Tag::kCreationTime : Tag::kOther;
    case Tag::kOrigin:
      if (local == "time") return Tag::kTime;
      if (local == "latitude") return Tag::kLatitude;
      if (local == "longitude") return Tag::kLongitude;
      return Tag::kOther;
    case Tag::kMagnitude:
      return local == "mag" ? Tag::kMag : Tag::kOther;
    case Tag::kTime:
    case Tag::kLatitude:
    case Tag::kLongitude:
    case Tag::kMag:
      return local == "value" ? Tag::kValue : Tag::kOther;
    default:
      return Tag::kOther;
  }
}

using Origin = QuakeMlOrigin;
using Magnitude = QuakeMlMagnitude;
using Event = QuakeMlEvent;

class QuakeMlReader {
 public:
  QuakeMlReader(CatalogSink& sink)
      : sink_(sink), parser_(XML_ParserCreateNS(nullptr, kNamespaceSeparator)) {
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &QuakeMlReader::OnStart, &QuakeMlReader::OnEnd);
    XML_SetCharacterDataHandler(parser_, &QuakeMlReader::OnText);
    // Comments and the like are passed over, but they show the parse moving on.
    XML_SetDefaultHandlerExpand(parser_, &QuakeMlReader::OnOther);
  }
  ~QuakeMlReader() { XML_ParserFree(parser_); }
  QuakeMlReader(const QuakeMlReader&) = delete;
  QuakeMlReader& operator=(const QuakeMlReader&) = delete;

  ReadEnd Read(int fd, std::string* error) {
    for (;;) {
      void* buffer = XML_GetBuffer(parser_, kChunk);
      if (!buffer) {
        *error = "out of memory";
        return ReadEnd::kBroken;
      }
      ssize_t n;
      do {
        n = ::read(fd, buffer, kChunk);
      } while (n < 0 && errno == EINTR);
      if (n < 0) {
        *error = FileErrorText(errno);
        return ReadEnd::kBroken;
      }
      moved_ = false;
      if (XML_ParseBuffer(parser_, static_cast<int>(n), n == 0) != XML_STATUS_OK) {
        if (end_ == ReadEnd::kBroken) *error = stop_message_;
        if (end_) return *end_;
        *error = "line " + std::to_string(XML_GetCurrentLineNumber(parser_)) + ": " +
                 XML_ErrorString(XML_GetErrorCode(parser_));
        return ReadEnd::kBroken;
      }
      if (n == 0) return ReadEnd::kDone;
      // The parser holds a tag, comment or name whole until it ends: one
      // that runs on past the bound would take memory without end.
      held_ = moved_ ? 0 : held_ + static_cast<size_t>(n);
      if (held_ > kMaxMarkup) {
        *error = "line " + std::to_string(XML_GetCurrentLineNumber(parser_)) +
                 ": markup longer than 1 MiB";
        return ReadEnd::kBroken;
      }
    }
  }

 private:
  static constexpr int kChunk = 1 << 16;
  static constexpr size_t kMaxMarkup = 1 << 20;
  // QuakeML nests fewer than ten elements deep; the parser keeps every open
  // one, so a file of nothing but nesting would take memory without end.
  static constexpr size_t kMaxDepth = 64;
  static constexpr std::string_view kBlanks = " \t\r\n";

  static void OnStart(void* self, const XML_Char* name, const XML_Char** attributes) {
    static_cast<QuakeMlReader*>(self)->moved_ = true;
    static_cast<QuakeMlReader*>(self)->Start(name, attributes);
  }
  static void OnEnd(void* self, const XML_Char*) {
    static_cast<QuakeMlReader*>(self)->moved_ = true;
    static_cast<QuakeMlReader*>(self)->End();
  }
  static void OnText(void* self, const XML_Char* text, int length) {
    static_cast<QuakeMlReader*>(self)->moved_ = true;
    static_cast<QuakeMlReader*>(self)->Text(std::string_view(text, static_cast<size_t>(length)));
  }
  static void OnOther(void* self, const XML_Char*, int) {
    static_cast<QuakeMlReader*>(self)->moved_ = true;
  }

  void Stop(ReadEnd end, std::string message) {
    end_ = end;
    stop_message_ = std::move(message);
    XML_StopParser(parser_, XML_FALSE);
  }

  void Start(std::string_view name, const XML_Char** attributes) {
    if (end_) return;
    const size_t bar = name.rfind(kNamespaceSeparator);
    const std::string_view local = bar == std::string_view::npos ? name : name.substr(bar + 1);
    const Tag parent = stack_.empty() ? Tag::kOther : stack_.back();
    const Tag tag = TagOf(local, parent, stack_.size());
    if (stack_.empty()) {
      if (tag != Tag::kQuakeMl) {
        Stop(ReadEnd::kNotThisFormat, "XML with root element " + std::string(local));
        return;
      }
    }
    if (stack_.size() == kMaxDepth) {
      Stop(ReadEnd::kBroken, "line " + std::to_string(XML_GetCurrentLineNumber(parser_)) +
                                 ": elements nested more than " + std::to_string(kMaxDepth) +
                                 " deep");
      return;
    }
    stack_.push_back(tag);
    text_.clear();
    if (tag == Tag::kEvent) {
      ++events_;
      event_ = Event{};
      std::string source, id;
      for (const XML_Char** a = attributes; *a; a += 2) {
        const std::string_view attribute = a[0];
        const std::string_view value = a[1];
        if (value.size() > kMaxValue) continue;
        if (attribute == "publicID") event_.public_id = value;
        if (attribute.ends_with("|eventsource")) source = value;
        if (attribute.ends_with("|eventid")) id = value;
      }
      if (!source.empty() && !id.empty()) event_.source_id = source + id;
    } else if (tag == Tag::kOrigin || tag == Tag::kMagnitude) {
      std::string id;
      for (const XML_Char** a = attributes; *a; a += 2) {
        if (std::strcmp(a[0], "publicID") == 0) id = a[1];
      }
      // One not kept is read into a spare.
      const bool kept = tag == Tag::kOrigin
                            ? KeepQuakeMlItem(event_.origins, Origin{std::move(id), {}, {}, {}},
                                              event_.preferred_origin)
                            : KeepQuakeMlItem(event_.magnitudes, Magnitude{std::move(id), {}},
                                              event_.preferred_magnitude);
      if (!kept) spare_ = true;
    }
  }

  // Text comes in pieces. It is kept from its first character that is not
  // white space up to the bound; anything but white space past the bound
  // makes it too long, so a value never reads as a cut part of itself.
  void Text(std::string_view text) {
    if (end_ || stack_.empty()) return;
    const Tag tag = stack_.back();
    if (tag != Tag::kValue && tag != Tag::kType && tag != Tag::kPreferredOrigin &&
        tag != Tag::kPreferredMagnitude && tag != Tag::kCreationTime) {
      return;
    }
    if (text_.empty()) text.remove_prefix(std::min(text.size(), text.find_first_not_of(kBlanks)));
    const size_t room = kMaxValue - std::min(kMaxValue, text_.size());
    text_.append(text.substr(0, room));
    if (text.size() > room && text.find_first_not_of(kBlanks, room) != std::string_view::npos) {
      event_.too_long = true;
    }
  }

  void End() {
    // A stopped parser still ends the element it stopped in, which may be
    // a root that was never taken.
    if (end_ || stack_.empty()) return;
    const Tag tag = stack_.back();
    stack_.pop_back();
    const Tag parent = stack_.empty() ? Tag::kOther : stack_.back();
    // XML white space around a value includes line ends.
    text_.erase(std::min(text_.size(), text_.find_last_not_of(kBlanks) + 1));
    switch (tag) {
      case Tag::kValue:
        StoreValue(parent);
        break;
      case Tag::kType:
        event_.type = text_;
        break;
      case Tag::kPreferredOrigin:
        event_.preferred_origin = std::string(Trim(text_));
        break;
      case Tag::kPreferredMagnitude:
        event_.preferred_magnitude = std::string(Trim(text_));
        break;
      case Tag::kCreationTime:
        event_.creation_time = text_;
        break;
      case Tag::kOrigin:
      case Tag::kMagnitude:
        spare_ = false;
        break;
      case Tag::kEvent:
        if (event_.too_long) {
          sink_.Skipped(events_, Skip::kUnreadable);
        } else if (event_.origins.empty()) {
          sink_.Skipped(events_, Skip::kNoOrigin);
        } else if (const auto event = ResolveQuakeMlEvent(event_)) {
          if (!sink_.Take(events_, *event)) Stop(ReadEnd::kStopped, {});
        } else {
          sink_.Skipped(events_, Skip::kUnreadable);
        }
        break;
      default:
        break;
    }
    text_.clear();
  }

  void StoreValue(Tag quantity) {
    if (spare_) return;
    if (quantity == Tag::kMag && !event_.magnitudes.empty()) {
      event_.magnitudes.back().mag = text_;
      return;
    }
    if (event_.origins.empty()) return;
    Origin& origin = event_.origins.back();
    if (quantity == Tag::kTime) origin.time = text_;
    if (quantity == Tag::kLatitude) origin.latitude = text_;
    if (quantity == Tag::kLongitude) origin.longitude = text_;
  }

 public:
  const std::string& stop_message() const { return stop_message_; }

 private:
  CatalogSink& sink_;
  XML_Parser parser_;
  std::vector<Tag> stack_;
  std::string text_;
  Event event_;
  long events_ = 0;
  bool spare_ = false;  // inside an origin or magnitude that is not kept
  std::optional<ReadEnd> end_;
  std::string stop_message_;
  bool moved_ = false;  // the parser handed something over in the last piece
  size_t held_ = 0;     // bytes fed since it last did
};

}  // namespace

ReadEnd ReadQuakeMl(int fd, CatalogSink& sink, std::string* error) {
  QuakeMlReader reader(sink);
  const ReadEnd end = reader.Read(fd, error);
  if (end == ReadEnd::kNotThisFormat && !reader.stop_message().empty()) {
    *error = reader.stop_message();
  }
  return end;
}

}  // namespace quavis
