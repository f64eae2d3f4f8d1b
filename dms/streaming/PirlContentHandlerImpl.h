// The content handler of one streaming request served by the app's Java side: every
// operation calls the Java PirlContentHandler of the request, bytes cross in pieces of at
// most 65,536, and an upload is paired with its CreateObject through the upload mediator.
#ifndef PIRL_CONTENT_HANDLER_IMPL_H
#define PIRL_CONTENT_HANDLER_IMPL_H

#include <jni.h>

#include <memory>

#include "OrvekContentHandler.h"
#include "VaskImsMediatorStreamingInterface.h"
#include "VaskImsUrlExt.h"

// Lives on one streaming worker for one request. Open attaches the worker to the VM and
// Close detaches it; the Java handler reaches this object through its mNativeObjectPointer
// field, which is set by Open and back to 0 by Close, a failed Open and the destructor.
class PirlContentHandlerImpl : public OrvekContentHandler
{
  public:
    enum { BUFFER_SIZE = 0x10000 };

    // handler: a global reference, owned from here on. url is copied.
    PirlContentHandlerImpl(const char* url, jobject handler);
    // Releases the Java handler and the attachment when Close was not called.
    ~PirlContentHandlerImpl() override;

    int Open(const OrvekOpenParameters* params, int* transferType) override;
    int Close() override;
    int Read(char** buffer) override;
    int Write(char* data, int length) override;
    int UpdateRES(int result) override;
    bool IsSeekable(int kind) const override;
    int ByteSeek(long* first, long* last) override;
    int TimeSeek(long* startMs, long* endMs, long* firstByte, long* lastByte) override;
    long GetFileLength() override;
    char* Get4thField() override;
    int GetBitrate() override { return 0; }
    char* GetDuration() override { return nullptr; }
    char* GetContentType() override;
    char* GetIfoFileUri() override { return nullptr; }
    bool ContinuesToReceive() override;
    const char* GetContentUrl() const override { return m_url.get(); }

    // For this handler's own URL whatever url says. 0; 404 without a document root or path;
    // 403 when the mediator does not expect the path; 500 otherwise, and for a second call.
    int StartUpload(const char* url);
    // 404 when no upload was started; 0 or 500 from the mediator.
    int UploadSucceeded(long size);
    int UploadFailed();

    bool IsMemoryAllocated() const { return m_buffer != nullptr && m_url != nullptr; }

    PirlContentHandlerImpl(const PirlContentHandlerImpl&) = delete;
    PirlContentHandlerImpl& operator=(const PirlContentHandlerImpl&) = delete;

  private:
    // The method of the Java handler's class, null (and a cleared exception) when missing.
    jmethodID method(const char* name, const char* signature) const;
    // A Java string as an owned text, null for null, on failure, or for a text holding a
    // control character, which then also marks the response as refused.
    char* takeText(jstring s);
    void setNativePointer(jlong value);
    void release();

    jobject m_handler; // global reference, null once released
    JavaVM* m_vm;
    JNIEnv* m_env;
    bool m_attached; // Open attached the worker and Close detaches it
    std::unique_ptr<char[]> m_buffer;
    std::unique_ptr<char[]> m_url;
    std::unique_ptr<VaskImsUrlExt> m_decoder;
    std::unique_ptr<VaskImsMediatorStreamingInterface> m_streaming;
    std::unique_ptr<char[]> m_uploadPath; // set once StartUpload succeeded
    std::unique_ptr<char[]> m_contentType;
    std::unique_ptr<char[]> m_fourthField;
    bool m_refused; // a header text from Java was refused: the response fails
};

#endif
