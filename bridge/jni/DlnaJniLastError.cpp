// The last-error store. One mutex guards the device maps and the global pair alike: the
// global message is a shared string, and writing it from two threads at once is not safe.
#include "DlnaJniLastError.h"

#include <memory>

#include "DlnaJniLastErrorTestHooks.h"
#include "PirlAndroidContainers.h"
#include "PirlJniUtil.h"
#include "PirlString8.h"
#include "VaskMutex.h"

namespace
{

// Keeps the latest error code and message, once globally and once per device under a hash of its
// UDN. DlnaJni_SetError writes the global pair and, given a UDN, both maps under one hold of the
// mutex, so a reader never sees half an update. The two Java getters hash their UDN in the same
// way and look it up, or read the global pair when the UDN is null. Work on Java strings is done
// outside the mutex.
struct LastErrors {
    VaskMutex mutex{VASK_LOCK_RANK_BRIDGE_LAST_ERROR, "last-error"};
    int code = 0;
    android::String8 message;
    android::KeyedVector<uint64_t, int> codes;
    android::KeyedVector<uint64_t, android::String8> messages;
};

// A function-local static is built on first use, and C++ makes that safe when several threads
// arrive at once.
LastErrors& Store()
{
    static LastErrors store;
    return store;
}

template <typename V> void Put(android::KeyedVector<uint64_t, V>& map, uint64_t key, const V& value)
{
    // Taking a held key out first means an update goes from 128 entries to 127 and back and drops
    // nothing; only a new key can reach 129 and cause a removal.
    map.removeItem(key);
    map.add(key, value);
    if (map.size() > DLNA_JNI_LAST_ERROR_CAPACITY) {
        map.removeItemsAt(0); // the smallest key, possibly the one just added
    }
}

// The UDN argument as a C string; on failure the global error says so.
std::unique_ptr<char[]> ReadUdn(JNIEnv* env, jstring udn)
{
    char* text = nullptr;
    if (PirlJniUtil::NewCString(env, udn, &text) != PIRL_ERR_NONE) {
        // This takes the store's mutex, so ReadUdn must be called before the caller locks it. The
        // null UDN leaves the device maps alone.
        DlnaJni_SetError(-1, DLNA_JNI_MSG_INTERNAL_ERROR, nullptr);
        return nullptr;
    }
    return std::unique_ptr<char[]>(text);
}

} // namespace

// The UDN must not be null, since its first byte is read at once; callers here test or convert it
// beforehand. "ab" gives 97 * 37 + 98 = 3687, and an empty string gives 0. Bytes are read as
// unsigned, so those above 127 add the same amount whatever the platform's char is.
uint64_t DlnaJni_UdnKey(const char* udn)
{
    uint64_t key = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(udn); *p != 0; ++p) {
        key = key * 37 + *p;
    }
    return key;
}

void DlnaJni_SetError(int code, const char* message, const char* udn)
{
    LastErrors& store = Store();
    android::String8 text(message != nullptr ? message : "");
    VaskMutexGuard guard(store.mutex);
    store.code = code;
    store.message = text;
    if (udn == nullptr) {
        return;
    }
    uint64_t key = DlnaJni_UdnKey(udn);
    // Both maps get the same key in the same update, so when they are full they drop the same
    // device.
    Put(store.codes, key, code);
    Put(store.messages, key, text);
}

void DlnaJni_RemoveError(const char* udn)
{
    if (udn == nullptr) {
        return;
    }
    uint64_t key = DlnaJni_UdnKey(udn);
    LastErrors& store = Store();
    VaskMutexGuard guard(store.mutex);
    store.codes.removeItem(key);
    store.messages.removeItem(key);
}

void DlnaJni_ClearDeviceErrors()
{
    LastErrors& store = Store();
    VaskMutexGuard guard(store.mutex);
    store.codes.clear();
    store.messages.clear();
}

void DlnaJni_GetDeviceErrorCounts(size_t* codes, size_t* messages)
{
    LastErrors& store = Store();
    VaskMutexGuard guard(store.mutex);
    *codes = store.codes.size();
    *messages = store.messages.size();
}

extern "C" JNIEXPORT jint JNICALL Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetLastError(JNIEnv* env, jclass,
                                                                                   jstring udn)
{
    LastErrors& store = Store();
    if (udn == nullptr) {
        VaskMutexGuard guard(store.mutex);
        return store.code;
    }
    std::unique_ptr<char[]> text = ReadUdn(env, udn);
    if (!text) {
        // The 0 is only this call's answer: ReadUdn has just set the global code to -1, which a
        // call with a null UDN will return.
        return 0;
    }
    uint64_t key = DlnaJni_UdnKey(text.get());
    VaskMutexGuard guard(store.mutex);
    ssize_t index = store.codes.indexOfKey(key);
    return index >= 0 ? store.codes.valueAt(static_cast<size_t>(index)) : 0;
}

extern "C" JNIEXPORT jstring JNICALL Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetLastErrorMsg(JNIEnv* env, jclass,
                                                                                         jstring udn)
{
    LastErrors& store = Store();
    // Filled under the mutex and turned into a Java string after the guard has gone, so no other
    // thread waits on the VM.
    android::String8 message;
    if (udn == nullptr) {
        VaskMutexGuard guard(store.mutex);
        message = store.message;
    } else {
        std::unique_ptr<char[]> text = ReadUdn(env, udn);
        if (!text) {
            return nullptr;
        }
        uint64_t key = DlnaJni_UdnKey(text.get());
        VaskMutexGuard guard(store.mutex);
        ssize_t index = store.messages.indexOfKey(key);
        // A device without an entry gets the global message here, whereas dlnaGetLastError answers
        // 0 for it.
        message = index >= 0 ? store.messages.valueAt(static_cast<size_t>(index)) : store.message;
    }
    // Messages carry peers' error descriptions: decoded, never trusted as modified UTF-8.
    return PirlJniUtil::NewJStringUTF8s(env, message.string());
}
