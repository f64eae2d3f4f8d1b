// The Java-backed content handler: each operation looks its Java method up, calls it, clears
// any exception (which counts as the operation's fallback) and converts the result.
#include "PirlContentHandlerImpl.h"

#include <string.h>

#include <new>

#include "Orvek.h"
#include "OrvekInit.h"
#include "OrvekStatus.h"
#include "PirlJniUtil.h"
#include "VaskImsMediatorFacade.h"
#include "VaskStatus.h"
#include "VaskUtil.h"

namespace
{

// Forwards the streaming operations to a Java object held by a global reference. Open gets the
// thread's environment and keeps it in m_env; later operations use it, so they must run on the
// thread that opened. Calls go through method, which gives null unless the handler is open, so a
// call outside that span ends in the operation's fallback. release undoes the open and is reached
// from Close, a failed Open or the destructor. For uploads, StartUpload must succeed first: it
// sets m_uploadPath, which Write and the two final reports require.
constexpr int HTTP_FORBIDDEN = 403;
constexpr int HTTP_NOT_FOUND = 404;
constexpr int HTTP_INTERNAL_ERROR = 500;
constexpr int WRITE_FAILED = -1;

const char* const kByteSeekSig = "(JJ)Lcom/tavo/pirl/dlna/dms/streaming/ByteSeekParam;";
const char* const kTimeSeekSig = "(JJJJ)Lcom/tavo/pirl/dlna/dms/streaming/TimeSeekParam;";
const char* const kOpenSig =
    "(IIIJLjava/lang/String;ILjava/lang/String;Ljava/lang/String;Ljava/lang/String;)I";

// The bytes are compared as unsigned: where char is signed, the UTF-8 byte 0xC3 would be -61, fall
// below 0x20 and get ordinary non-ASCII text refused. Tabs count as control characters too.
bool holdsControlCharacter(const char* text)
{
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != '\0'; ++p) {
        if (*p < 0x20 || *p == 0x7f) {
            return true;
        }
    }
    return false;
}

// Reads the long fields in order into the values, stopping at the first that is missing.
void readLongFields(JNIEnv* env, jobject obj, const char* const* names, long* const* values, int count)
{
    // A null object leaves the caller's values as they were, which the seeks use as "no change".
    if (obj == nullptr) {
        return;
    }
    PirlLocalRef<jclass> cls(env, env->GetObjectClass(obj));
    if (!cls) {
        PirlJniUtil::ClearException(env);
        return;
    }
    for (int i = 0; i < count; ++i) {
        jfieldID field = env->GetFieldID(cls.get(), names[i], "J");
        // Values read before the missing field keep their new contents; only this one and those
        // after it stay as they were.
        if (field == nullptr) {
            PirlJniUtil::ClearException(env);
            return;
        }
        *values[i] = long(env->GetLongField(obj, field));
    }
}

} // namespace

// Takes over the global reference in handler, even when an allocation here fails, and copies url,
// null becoming an empty text. m_env stays null until Open. The creator checks IsMemoryAllocated
// afterwards.
PirlContentHandlerImpl::PirlContentHandlerImpl(const char* url, jobject handler)
    : m_handler(handler), m_vm(nullptr), m_env(nullptr), m_attached(false),
      m_buffer(new (std::nothrow) char[BUFFER_SIZE + 1]), m_url(vaskUtilStrDup(url != nullptr ? url : "")),
      m_decoder(new (std::nothrow) VaskImsUrlExt), m_refused(false)
{
}

PirlContentHandlerImpl::~PirlContentHandlerImpl()
{
    if (m_handler == nullptr) {
        return;
    }
    // m_env is set only between Open and release. It is valid on the opening thread alone, so a
    // handler that is still open must be destroyed there.
    if (m_env != nullptr) {
        release(); // opened and never closed
        return;
    }
    // Never opened: the factory's reference is released on a thread of its own attachment.
    JavaVM* vm = PirlJniUtil::GetVM();
    int attached = 0;
    JNIEnv* env = vm != nullptr ? PirlJniUtil::GetJNIEnv(vm, &attached) : nullptr;
    if (env != nullptr) {
        env->DeleteGlobalRef(m_handler);
        m_handler = nullptr;
        if (attached != 0) {
            PirlJniUtil::DetachVM();
        }
    }
}

// The class is taken from the object at each call, so whatever Java class the factory returned
// works and no class reference has to be kept. A missing method leaves an exception pending; it is
// cleared here so that the caller can simply use its fallback for null.
jmethodID PirlContentHandlerImpl::method(const char* name, const char* signature) const
{
    if (m_env == nullptr || m_handler == nullptr) {
        return nullptr;
    }
    PirlLocalRef<jclass> cls(m_env, m_env->GetObjectClass(m_handler));
    if (!cls) {
        PirlJniUtil::ClearException(m_env);
        return nullptr;
    }
    jmethodID id = m_env->GetMethodID(cls.get(), name, signature);
    if (id == nullptr) {
        PirlJniUtil::ClearException(m_env);
    }
    return id;
}

// Stores this object's address in the Java object, or 0 to unhook it. A Java class without the
// field is tolerated: the lookup's exception is cleared and nothing is stored. m_env and m_handler
// must be set.
void PirlContentHandlerImpl::setNativePointer(jlong value)
{
    PirlLocalRef<jclass> cls(m_env, m_env->GetObjectClass(m_handler));
    jfieldID field = cls ? m_env->GetFieldID(cls.get(), "mNativeObjectPointer", "J") : nullptr;
    if (field != nullptr) {
        m_env->SetLongField(m_handler, field, value);
    }
    PirlJniUtil::ClearException(m_env);
}

// The order matters: the Java field is zeroed while the object can still be reached, then the
// reference is deleted, and the thread is detached last because both steps need its environment.
// The members are nulled, so a second call does nothing and the destructor after Close deletes
// nothing twice.
void PirlContentHandlerImpl::release()
{
    if (m_env != nullptr && m_handler != nullptr) {
        setNativePointer(0);
        m_env->DeleteGlobalRef(m_handler);
    }
    m_handler = nullptr;
    if (m_attached) {
        PirlJniUtil::DetachVM();
    }
    m_attached = false;
    m_env = nullptr;
    m_vm = nullptr;
}

int PirlContentHandlerImpl::Open(const OrvekOpenParameters* params, int* transferType)
{
    m_vm = PirlJniUtil::GetVM();
    int attached = 0;
    m_env = m_vm != nullptr ? PirlJniUtil::GetJNIEnv(m_vm, &attached) : nullptr;
    // Remembers whether this open made the attachment, since release may detach the thread only
    // then.
    m_attached = attached != 0;
    if (m_env == nullptr || params == nullptr || params->accessInfo == nullptr || m_handler == nullptr ||
        !IsMemoryAllocated()) {
        if (m_env != nullptr) {
            // release also gives up the Java object, so a handler whose Open failed here cannot be
            // opened again: m_handler is null and the next Open ends in 500 as well.
            release();
        } else {
            // Without an environment the reference cannot be deleted now; it stays in m_handler
            // for the destructor to try.
            m_vm = nullptr;
        }
        return HTTP_INTERNAL_ERROR;
    }
    // The address is stored before the Java open runs, so code called from inside it already finds
    // it.
    setNativePointer(jlong(reinterpret_cast<intptr_t>(this)));

    int result = HTTP_INTERNAL_ERROR;
    jmethodID id = method("open", kOpenSig);
    if (id != nullptr) {
        VaskHttpAccessInfo* access = params->accessInfo;
        const VaskAddress* client = access->GetClientAddress();
        VaskHttpRequest* request = access->GetRequest();
        const char* contentLength = request != nullptr ? request->GetHeader("Content-Length") : nullptr;
        // A request without the header gives -1, which Java can tell from a body of length 0.
        // Other negative lengths are also passed as -1 below.
        int64_t length =
            request != nullptr && contentLength != nullptr ? request->GetContentLengthHeader() : -1;
        // A missing client or request does not fail the open: Java gets null for the texts
        // concerned, and port 0 without a client.
        PirlLocalRef<jstring> ip(
            m_env, client != nullptr ? PirlJniUtil::NewJStringUTF8s(m_env, client->GetIpAddress()) : nullptr);
        PirlLocalRef<jstring> mac(m_env, PirlJniUtil::NewJStringUTF8s(m_env, access->GetMacAddress().CStr()));
        PirlLocalRef<jstring> clientInfo(
            m_env, request != nullptr
                       ? PirlJniUtil::NewJStringUTF8s(m_env, request->GetHeader("X-AV-Client-Info"))
                       : nullptr);
        PirlLocalRef<jstring> unitInfo(
            m_env, request != nullptr
                       ? PirlJniUtil::NewJStringUTF8s(m_env, request->GetHeader("X-AV-Physical-Unit-Info"))
                       : nullptr);
        jint r = m_env->CallIntMethod(m_handler, id, jint(params->openMode), jint(params->httpVersion),
                                      jint(params->transferMode), jlong(length < 0 ? -1 : length), ip.get(),
                                      jint(client != nullptr ? client->GetPort() : 0), mac.get(),
                                      clientInfo.get(), unitInfo.get());
        result = PirlJniUtil::ClearException(m_env) ? HTTP_INTERNAL_ERROR : int(r);
    }
    // Java reports success as a kind of transfer. The kind goes to transferType and the result
    // becomes ORVEK_OK, so the caller has one value to test for a plain success.
    if (result == ORVEK_TRANSFER_CHUNKED || result == ORVEK_TRANSFER_LENGTH) {
        if (transferType != nullptr) {
            *transferType = result;
        }
        result = ORVEK_OK;
    }
    // A link-protected open is opened all the same: the stream handler goes on or closes it.
    if (result != ORVEK_OK && result != ORVEK_OPEN_LINK_PROTECTED) {
        // After any other result the handler is already shut, and no Close is needed to free it.
        release();
    }
    return result;
}

int PirlContentHandlerImpl::Close()
{
    // m_env is null before Open and again after release, so a second Close calls nothing in Java
    // and gives 500.
    if (m_env == nullptr) {
        return HTTP_INTERNAL_ERROR;
    }
    int result = HTTP_INTERNAL_ERROR;
    jmethodID id = method("close", "()I");
    if (id != nullptr) {
        jint r = m_env->CallIntMethod(m_handler, id);
        result = PirlJniUtil::ClearException(m_env) ? HTTP_INTERNAL_ERROR : int(r);
    }
    // Runs whatever Java answered: the handler is finished even when its close failed.
    release();
    return result;
}

int PirlContentHandlerImpl::Read(char** buffer)
{
    // Nulled before the first check, so each return without data leaves the caller a null pointer.
    if (buffer != nullptr) {
        *buffer = nullptr;
    }
    jmethodID id = method("read", "([B)I");
    if (id == nullptr || buffer == nullptr) {
        return ORVEK_READ_ERROR;
    }
    // The array's size is also the limit that the returned count is checked against before the
    // bytes are copied to m_buffer, which has room for one byte more.
    PirlLocalRef<jbyteArray> array(m_env, m_env->NewByteArray(BUFFER_SIZE));
    if (!array) {
        PirlJniUtil::ClearException(m_env);
        return ORVEK_READ_ERROR;
    }
    jint n = m_env->CallIntMethod(m_handler, id, array.get());
    if (PirlJniUtil::ClearException(m_env) || n > BUFFER_SIZE) {
        return ORVEK_READ_ERROR; // never more than the piece the array holds
    }
    // Zero and negative counts carry no data and go to the caller unchanged, with the buffer
    // pointer still null.
    if (n > 0) {
        // The bytes land in the handler's own buffer, which the next Read overwrites; the caller
        // has to use them before that and must not free them.
        m_env->GetByteArrayRegion(array.get(), 0, n, reinterpret_cast<jbyte*>(m_buffer.get()));
        if (PirlJniUtil::ClearException(m_env)) {
            return ORVEK_READ_ERROR;
        }
        *buffer = m_buffer.get();
    }
    return int(n);
}

int PirlContentHandlerImpl::Write(char* data, int length)
{
    if (data == nullptr || length < 0 || m_uploadPath == nullptr) {
        return WRITE_FAILED; // nothing is forwarded before the mediator accepted the upload
    }
    // An empty piece is answered here because a count of 0 from Java is treated as a failure
    // below.
    if (length == 0) {
        return 0;
    }
    jmethodID id = method("write", "([B)I");
    if (id == nullptr) {
        return WRITE_FAILED;
    }
    // The Java method gets no separate count, so the array has exactly the length of the piece.
    PirlLocalRef<jbyteArray> array(m_env, m_env->NewByteArray(length));
    if (!array) {
        PirlJniUtil::ClearException(m_env);
        return WRITE_FAILED;
    }
    m_env->SetByteArrayRegion(array.get(), 0, length, reinterpret_cast<const jbyte*>(data));
    if (PirlJniUtil::ClearException(m_env)) {
        return WRITE_FAILED;
    }
    // For a piece of 100 bytes an answer of 60 is passed on as a partial write, while 0 and 101
    // both become WRITE_FAILED. A negative answer passes unchanged.
    jint n = m_env->CallIntMethod(m_handler, id, array.get());
    // 0 for a non-empty piece would be asked again for ever, more than given makes the rest
    // negative: both end the upload.
    if (PirlJniUtil::ClearException(m_env) || n == 0 || n > length) {
        return WRITE_FAILED;
    }
    return int(n);
}

int PirlContentHandlerImpl::UpdateRES(int result)
{
    // result is handed to Java as it is; a handler that is not open, a missing method and an
    // exception all give ORVEK_ERR_FAILURE.
    jmethodID id = method("updateRes", "(I)I");
    if (id == nullptr) {
        return ORVEK_ERR_FAILURE;
    }
    jint r = m_env->CallIntMethod(m_handler, id, jint(result));
    return PirlJniUtil::ClearException(m_env) ? ORVEK_ERR_FAILURE : int(r);
}

bool PirlContentHandlerImpl::IsSeekable(int kind) const
{
    jmethodID id = method("isSeekable", "(I)Z");
    // Without a usable answer the content counts as seekable: a closed handler, a missing method
    // and an exception all give true.
    if (id == nullptr) {
        return true;
    }
    jboolean r = m_env->CallBooleanMethod(m_handler, id, jint(kind));
    return PirlJniUtil::ClearException(m_env) ? true : r != JNI_FALSE;
}

// Both values go in as the requested range and come back as Java adjusted it. Asked for 0 to 99,
// an answer with startPoint 10 and endPoint 49 makes them 10 and 49, while a null answer or an
// exception leaves 0 and 99. The result is ORVEK_OK in each case, so a failure cannot be told from
// an unchanged range.
int PirlContentHandlerImpl::ByteSeek(long* first, long* last)
{
    jmethodID id = method("byteSeek", kByteSeekSig);
    if (id == nullptr || first == nullptr || last == nullptr) {
        return ORVEK_OK;
    }
    PirlLocalRef<jobject> param(m_env, m_env->CallObjectMethod(m_handler, id, jlong(*first), jlong(*last)));
    if (PirlJniUtil::ClearException(m_env)) {
        return ORVEK_OK;
    }
    static const char* const kNames[] = {"startPoint", "endPoint"};
    long* values[] = {first, last};
    readLongFields(m_env, param.get(), kNames, values, 2);
    return ORVEK_OK;
}

// Works like ByteSeek with four values, so Java can settle the time range and the matching byte
// range in one call. Failure again leaves the values alone and gives ORVEK_OK.
int PirlContentHandlerImpl::TimeSeek(long* startMs, long* endMs, long* firstByte, long* lastByte)
{
    jmethodID id = method("timeSeek", kTimeSeekSig);
    if (id == nullptr || startMs == nullptr || endMs == nullptr || firstByte == nullptr ||
        lastByte == nullptr) {
        return ORVEK_OK;
    }
    PirlLocalRef<jobject> param(m_env, m_env->CallObjectMethod(m_handler, id, jlong(*startMs), jlong(*endMs),
                                                               jlong(*firstByte), jlong(*lastByte)));
    if (PirlJniUtil::ClearException(m_env)) {
        return ORVEK_OK;
    }
    // Names and values are paired by index, so the two arrays must keep the same order.
    static const char* const kNames[] = {"startMSec", "endMSec", "startPoint", "endPoint"};
    long* values[] = {startMs, endMs, firstByte, lastByte};
    readLongFields(m_env, param.get(), kNames, values, 4);
    return ORVEK_OK;
}

long PirlContentHandlerImpl::GetFileLength()
{
    // takeText sets m_refused and no method here resets it. The refusal is seen only by a length
    // call made after the text was fetched.
    if (m_refused) {
        return ORVEK_LENGTH_ERROR;
    }
    jmethodID id = method("getFileLength", "()J");
    // A handler that is not open or lacks the method reports length 0, as an exception does below;
    // only a refused text gives the error value.
    if (id == nullptr) {
        return 0;
    }
    jlong r = m_env->CallLongMethod(m_handler, id);
    return PirlJniUtil::ClearException(m_env) ? 0 : long(r);
}

// Takes the result straight from the Java call, so a pending exception is checked before the
// reference is used. The text returned is new[] memory that passes to the caller; null stands for
// no text, a failed conversion or a refusal.
char* PirlContentHandlerImpl::takeText(jstring s)
{
    if (PirlJniUtil::ClearException(m_env) || s == nullptr) {
        return nullptr;
    }
    PirlLocalRef<jstring> ref(m_env, s);
    char* text = nullptr;
    // text starts as null, so the delete[] below is harmless when the conversion made nothing.
    if (PirlJniUtil::NewCString(m_env, s, &text) != PIRL_ERR_NONE || text == nullptr) {
        PirlJniUtil::ClearException(m_env);
        delete[] text;
        return nullptr;
    }
    // Java text goes into the response head: a line break or another control character in
    // it is refused, and the response fails.
    if (holdsControlCharacter(text)) {
        delete[] text;
        // Null alone would look like a text Java did not supply; the flag makes GetFileLength
        // report ORVEK_LENGTH_ERROR.
        m_refused = true;
        return nullptr;
    }
    return text;
}

char* PirlContentHandlerImpl::Get4thField()
{
    jmethodID id = method("get4thField", "()Ljava/lang/String;");
    if (id == nullptr) {
        return nullptr;
    }
    // The member owns the text and the caller only borrows it: the pointer holds until the next
    // call of this method or the handler's end, and outlasts Close.
    m_fourthField.reset(takeText(static_cast<jstring>(m_env->CallObjectMethod(m_handler, id))));
    return m_fourthField.get();
}

char* PirlContentHandlerImpl::GetContentType()
{
    jmethodID id = method("getContentType", "()Ljava/lang/String;");
    if (id == nullptr) {
        return nullptr;
    }
    // Borrowed in the same way as the text from Get4thField, but kept in its own member, so
    // fetching one leaves the other valid.
    m_contentType.reset(takeText(static_cast<jstring>(m_env->CallObjectMethod(m_handler, id))));
    return m_contentType.get();
}

bool PirlContentHandlerImpl::ContinuesToReceive()
{
    jmethodID id = method("continuesToReceive", "()Z");
    // As in IsSeekable, no usable answer counts as true.
    if (id == nullptr) {
        return true;
    }
    jboolean r = m_env->CallBooleanMethod(m_handler, id);
    return PirlJniUtil::ClearException(m_env) ? true : r != JNI_FALSE;
}

// The argument is ignored; the path is decoded from m_url under the document root. A path that
// cannot be formed gives 404, one the mediator does not accept gives 403, and the remaining
// failures give 500. m_uploadPath is set as the last step, so Write stays closed until the
// mediator has started the upload.
int PirlContentHandlerImpl::StartUpload(const char*)
{
    if (m_uploadPath != nullptr) {
        return HTTP_INTERNAL_ERROR; // the first upload stays
    }
    Orvek* orvek = Orvek::GetInstance();
    OrvekInit* init = orvek != nullptr ? orvek->GetDevInit() : nullptr;
    const char* root = init != nullptr ? init->GetDocRoot() : nullptr;
    if (root == nullptr || m_decoder == nullptr) {
        return HTTP_NOT_FOUND;
    }
    if (m_decoder->Decode(m_url.get(), root) != VASK_OK) {
        return HTTP_NOT_FOUND;
    }
    const char* path = m_decoder->GetPath();
    if (path == nullptr || path[0] == '\0') {
        return HTTP_NOT_FOUND;
    }
    VaskImsMediatorFacade* facade = VaskImsMediatorFacade::GetInstance();
    VaskImsMediatorClient* client = facade != nullptr ? facade->GetClient() : nullptr;
    // The path is needed until the upload ends, so the handler keeps a copy of its own and not the
    // decoder's pointer.
    std::unique_ptr<char[]> copy(vaskUtilStrDup(path));
    if (client == nullptr || !copy) {
        return HTTP_INTERNAL_ERROR;
    }
    m_streaming.reset(new (std::nothrow) VaskImsMediatorStreamingInterface(client));
    if (!m_streaming) {
        return HTTP_INTERNAL_ERROR;
    }
    if (!m_streaming->IsValidImportUri(copy.get())) {
        return HTTP_FORBIDDEN;
    }
    if (m_streaming->StartUpload(copy.get()) != 0) {
        // The mediator is told of the failure directly: m_uploadPath is not set yet, so this
        // class's own UploadFailed would answer 404 without reaching it.
        m_streaming->UploadFailed(copy.get());
        return HTTP_INTERNAL_ERROR;
    }
    m_uploadPath = std::move(copy);
    return ORVEK_OK;
}

int PirlContentHandlerImpl::UploadSucceeded(long size)
{
    // m_streaming may exist after a refused or failed start, so it is the path that shows an
    // upload was really started.
    if (m_uploadPath == nullptr || m_streaming == nullptr) {
        return HTTP_NOT_FOUND;
    }
    // The path is kept after the report, so a further StartUpload on this handler still gives 500.
    return m_streaming->UploadSucceeded(m_uploadPath.get(), size) == 0 ? int(ORVEK_OK) : HTTP_INTERNAL_ERROR;
}

int PirlContentHandlerImpl::UploadFailed()
{
    if (m_uploadPath == nullptr || m_streaming == nullptr) {
        return HTTP_NOT_FOUND;
    }
    // The mediator's own answer decides between ORVEK_OK and 500, so a failure to record the
    // failed upload is reported too.
    return m_streaming->UploadFailed(m_uploadPath.get()) == 0 ? int(ORVEK_OK) : HTTP_INTERNAL_ERROR;
}
