// Fuzz target: received HTTP heads. The first line goes to the request-line and status-line
// parsers, every further CR LF line to the field parser of both heads; each parsed head is
// then written back (into an ample and a fuzzed buffer size) and the written head must hold
// no bare CR or LF and parse back into the same fields. A field looked up by name must be
// the first field of that name (ignoring case), whatever the name index does.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <string>
#include <vector>

#include "VaskHttpRequest.h"
#include "VaskHttpResponse.h"
#include "VaskStatus.h"

namespace
{

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
}

void Check(bool ok)
{
    if (!ok) {
        abort();
    }
}

void FeedFields(VaskHttpHeader& head, const std::vector<std::string>& lines)
{
    for (size_t i = 1; i < lines.size(); ++i) {
        int rc = head.ParseHeader(lines[i].data(), static_cast<long>(lines[i].size()));
        if (rc == VASK_ERR_END_OF_HEADER) {
            return;
        }
    }
}

// The lookup by name against a scan of the fields in order, for every field's name and its
// case-swapped spelling.
void CheckLookups(const VaskHttpHeader& head)
{
    for (unsigned int i = 0; i < head.Size(); ++i) {
        const char* name = head.Get(i)->GetFieldName();
        Check(name != nullptr);
        const VaskHttpHeaderLine* first = nullptr;
        for (unsigned int j = 0; j <= i && first == nullptr; ++j) {
            if (strcasecmp(head.Get(j)->GetFieldName(), name) == 0) {
                first = head.Get(j);
            }
        }
        Check(first == head.Get(i)); // the parser joins a repeated field into the first one
        Check(head.GetHeader(name) == first->GetFieldValue());
        std::string swapped(name);
        for (char& c : swapped) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            } else if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        Check(head.GetHeader(swapped.c_str()) == first->GetFieldValue());
    }
}

size_t WrittenFields(const VaskHttpHeader& head)
{
    size_t n = 0;
    for (unsigned int i = 0; i < head.Size(); ++i) {
        if (head.Get(i)->GetFieldName() != nullptr && head.Get(i)->GetFieldValue() != nullptr) {
            ++n;
        }
    }
    return n;
}

// The written head: exactly one CR LF per line, no other CR or LF, and the same fields again.
template <class Head> void CheckWritten(const Head& head, const std::string& written, Head& reparsed)
{
    size_t crlf = 0;
    for (size_t i = 0; i < written.size(); ++i) {
        if (written[i] == '\r') {
            Check(i + 1 < written.size() && written[i + 1] == '\n');
            ++crlf;
            ++i;
        } else {
            Check(written[i] != '\n');
        }
    }
    Check(crlf == WrittenFields(head) + 2);
    std::vector<std::string> lines = SplitLines(written);
    FeedFields(reparsed, lines);
    Check(WrittenFields(reparsed) == WrittenFields(head));
    for (unsigned int i = 0; i < head.Size(); ++i) {
        const VaskHttpHeaderLine* line = head.Get(i);
        if (line->GetFieldName() == nullptr || line->GetFieldValue() == nullptr) {
            continue;
        }
        const char* again = reparsed.GetHeader(line->GetFieldName());
        Check(again != nullptr && strcmp(again, line->GetFieldValue()) == 0);
    }
}

template <class Head> void Build(const Head& head, size_t smallSize, Head& reparsed)
{
    std::vector<char> ample(256 * 1024);
    int rc = head.BuildHeader(ample.data(), static_cast<int>(ample.size()));
    if (rc != VASK_OK) {
        return;
    }
    std::string written(ample.data());
    CheckWritten(head, written, reparsed);

    // A smaller buffer either holds the same head or gets 2005, and nothing beyond it is touched.
    std::vector<char> small(smallSize + 16, 'x');
    rc = head.BuildHeader(small.data(), static_cast<int>(smallSize));
    if (rc == VASK_OK) {
        Check(written == small.data());
    } else {
        Check(rc == VASK_ERR_BUFFER_TOO_SMALL && smallSize < written.size() + 1);
    }
    for (size_t i = smallSize; i < small.size(); ++i) {
        Check(small[i] == 'x');
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    // The first two bytes pick the size of a small write buffer; the rest is the head.
    size_t smallSize = (static_cast<size_t>(data[0]) << 8 | data[1]) % 4096;
    std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    std::vector<std::string> lines = SplitLines(text);

    VaskHttpRequest request;
    VaskHttpResponse response;
    Check(request.IsMemoryAllocated() && response.IsMemoryAllocated());
    int requestRc = request.ParseRequestLine(lines[0].data(), static_cast<long>(lines[0].size()));
    int responseRc = response.ParseStatusLine(lines[0].data(), static_cast<long>(lines[0].size()));
    if (responseRc == VASK_OK) {
        Check(response.GetStatusCode() >= 100 && response.GetStatusCode() <= 599);
    }
    FeedFields(request, lines);
    FeedFields(response, lines);
    Check(request.Size() <= 300 && response.Size() <= 300);
    CheckLookups(request);
    CheckLookups(response);

    VaskHttpRequest requestAgain;
    if (requestRc == VASK_OK) {
        Build(request, smallSize, requestAgain);
    }
    VaskHttpResponse responseAgain;
    Build(response, smallSize, responseAgain);

    int64_t length = request.GetContentLengthHeader();
    Check(length >= 0 || length == VaskHttpHeader::m_CONTENT_LENGTH_ABSENT ||
          length == VaskHttpHeader::m_CONTENT_LENGTH_MALFORMED);
    return 0;
}
