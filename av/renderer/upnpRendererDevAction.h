// What the renderer action handlers add to the AV handler frame: the InstanceID with its
// service's fault, the mute and volume forms, and out-lists with the renderer's bounds
// (texts of 8192 characters, lists of 8192 bytes, volumes in 7).
#ifndef UPNP_RENDERER_DEV_ACTION_H
#define UPNP_RENDERER_DEV_ACTION_H

#include "UpnpAvStatus.h"
#include "VaskLock.h"
#include "upnpAvDevAction.h"

class UpnpCsvString;

class upnpRendererDevAction : public upnpAvDevAction
{
  public:
    enum {
        MAX_TEXT_LENGTH = 8192, // characters of a text out-value
        LIST_SIZE = 8192,       // bytes of a serialised list with its terminator
        NUMBER_SIZE = 12,
        VOLUME_SIZE = 7,
        MAX_OUT = 9, // out-arguments of the largest answer
    };

    // instanceError: 718 (AVTransport) or 702 (RenderingControl).
    upnpRendererDevAction(UpnpService* service, const char* name, int instanceError);

  protected:
    // The frame of every handler: under the handler's lock, with the out-list cleared, the
    // in-arguments are read and call(id, values) answers; a reading error is the answer.
    template <int N, class Call>
    int run(int argc, Arguments* in, int* outCount, Arguments*** out, const char* const (&names)[N],
            Call call)
    {
        VaskLock lock(&m_lock);
        *outCount = 0;
        *out = nullptr;
        const char* values[N];
        unsigned int id = 0;
        int rc = readArguments(argc, in, names, N, values, &id);
        return rc != UPNP_AV_OK ? rc : call(id, values);
    }

    // values[k] points at the text of the argument names[k] inside in (not copied); names[0]
    // is "InstanceID", parsed into *id. 402 for no argument, a known name twice or one
    // missing; the instance error for an InstanceID that is no unsigned 32-bit number.
    int readArguments(int argc, Arguments* in, const char* const* names, int count, const char** values,
                      unsigned int* id) const;
    // "true"/"yes" and "false"/"no" in any case, else a number (0 false, positive true); 402.
    static int parseMute(const char* text, bool* mute);
    // A decimal number within [min, max]; 402.
    static int parseRange(const char* text, long min, long max, long* value);

    int m_instanceError;
};

// The base of the handler Handler of one action, named by its m_ACTION_NAME, of a service
// whose unknown InstanceID is InstanceError.
template <class Handler, int InstanceError> class upnpRendererActionOf : public upnpRendererDevAction
{
  public:
    explicit upnpRendererActionOf(UpnpService* service)
        : upnpRendererDevAction(service, Handler::m_ACTION_NAME, InstanceError)
    {
    }
};

// Builds an out-argument list in the form the service frees (array of new records with
// array-allocated texts); what it holds is freed unless handed over by Finish.
class upnpRendererOutList
{
  public:
    upnpRendererOutList() : m_count(0), m_status(0) {}
    ~upnpRendererOutList();

    void Text(const char* name, const char* value);         // 7004 above 8192 characters; null is empty
    void Unsigned(const char* name, unsigned int value);    // "%u"
    void Signed(const char* name, int value);               // "%d"
    void Volume(const char* name, unsigned int value);      // "%u" in 7 bytes
    void VolumeDB(const char* name, int value);             // "%d" in 7 bytes
    void List(const char* name, const UpnpCsvString* list); // 8192 bytes, else 7004
    // The first failure, or 0 with the list handed over.
    int Finish(int* outCount, Arguments*** out);

  private:
    void add(const char* name, const char* value);

    Arguments* m_items[upnpRendererDevAction::MAX_OUT];
    int m_count;
    int m_status;
};

// Frees the new[] texts a Do operation handed out, when the handler's answer is done.
template <int N> struct upnpOutTexts {
    char* t[N] = {};
    ~upnpOutTexts()
    {
        for (char* p : t) {
            delete[] p;
        }
    }
};

#endif
