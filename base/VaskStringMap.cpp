// Parsing a text of key-value pairs into a string map.
#include "VaskStringMap.h"

#include <new>

#include "VaskStatus.h"
#include "VaskStringTokenizer.h"

// Splits a text in two passes with VaskStringTokenizer: first into pairs, then each pair into a
// key and a value for a new map. Parse checks the arguments, counts the pairs to size the map and
// hands the tokenizer on to parseInto. If parseInto fails, Parse deletes the partly filled map, so
// the caller gets a complete map or null.
VaskStringMap::~VaskStringMap() {}

static int parseInto(VaskStringMap* map, VaskStringTokenizer& pairs, const char* keyValueDelimiters)
{
    while (pairs.hasNext()) {
        char*& pair = pairs.next();
        if (pair == nullptr) {
            return VASK_ERR_NO_MEMORY;
        }
        VaskStringTokenizer parts(pair, keyValueDelimiters, false);
        // A delimiter run counts once, so "a=1" and "a==1" both pass, while "a=" gives 1 part and
        // "a=1=2" gives 3, and both fail.
        if (parts.CountTokens() != 2) {
            return VASK_ERR_FAILURE;
        }
        char*& keyText = parts.next();
        // Built before the second next(), which reuses the buffer that keyText refers to.
        VaskString key(keyText);
        char*& valueText = parts.next();
        VaskString value(valueText);
        if (key.IsNull() || value.IsNull()) {
            return VASK_ERR_NO_MEMORY;
        }
        if (!map->put(key, value)) {
            return VASK_ERR_NO_MEMORY; // a repeated key, or out of memory
        }
    }
    return VASK_OK;
}

VaskStringMap* VaskStringMap::Parse(const char* text, const char* pairDelimiters,
                                    const char* keyValueDelimiters, int* status)
{
    int result = VASK_OK;
    VaskStringMap* map = nullptr;
    if (text == nullptr || pairDelimiters == nullptr || keyValueDelimiters == nullptr) {
        result = VASK_ERR_INVALID;
    } else {
        VaskStringTokenizer pairs(text, pairDelimiters, false);
        int count = pairs.CountTokens();
        if (count == 0) {
            result = VASK_ERR_FAILURE;
        } else {
            map = new (std::nothrow) VaskStringMap(count);
            if (map == nullptr) {
                result = VASK_ERR_NO_MEMORY;
            } else {
                result = parseInto(map, pairs, keyValueDelimiters);
                if (result != VASK_OK) {
                    delete map;
                    map = nullptr;
                }
            }
        }
    }
    if (status != nullptr) {
        *status = result;
    }
    return map;
}
