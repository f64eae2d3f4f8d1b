// The frame shared by the AV action classes of the control point: in-arguments are set in
// order and the first failure stays as the construction error; out-arguments are read in
// order into owned fields, stopping at the first failure (every code but 2002 becomes 7522).
// Pointer out-values are handed over by their getters; the destructor frees the rest.
#ifndef UPNP_CP_AV_ACTION_H
#define UPNP_CP_AV_ACTION_H

#include <stdint.h>

#include <memory>

#include "UpnpAvArgumentsConverter.h"
#include "UpnpCdsResult.h"
#include "UpnpCdsTagValueList.h"
#include "UpnpCpGenericAction.h"
#include "UpnpCpService.h"
#include "UpnpCpX_StartWFDResult.h"
#include "UpnpCsvUI4.h"
#include "UpnpXSrsResult.h"
#include "VaskCsvString.h"

class UpnpCpAvAction : public UpnpCpGenericAction
{
  public:
    ~UpnpCpAvAction() override {}

  protected:
    UpnpCpAvAction(const char* actionName, UpnpCpService* service) : UpnpCpGenericAction(actionName, service)
    {
    }

    // Sets the in-arguments in order unless the action already failed; the first failure
    // stays as the action error.
    template <class... Args> void setInArgs(const Args&... args)
    {
        if (m_error != 0) {
            return;
        }
        UpnpAvArgumentsConverter converter(m_action);
        int rc = 0;
        ((rc = rc != 0 ? rc : put(converter, args.name, args.value)), ...);
        m_error = UpnpCpService::convertActionInArgError(rc);
    }

    // Reads the out-arguments in order, stopping at the first failure.
    template <class... Args> int readOutArgs(const Args&... args)
    {
        UpnpAvArgumentsConverter converter(m_action);
        int rc = 0;
        ((rc = rc != 0 ? rc : get(converter, args.name, args.field)), ...);
        return UpnpCpService::convertActionOutArgError(rc);
    }

    template <class T> struct In {
        const char* name;
        const T& value;
    };
    template <class T> struct Out {
        const char* name;
        T& field;
    };
    template <class T> static In<T> in(const char* name, const T& value) { return In<T>{name, value}; }
    template <class T> static Out<T> out(const char* name, T& field) { return Out<T>{name, field}; }

    // Hands a pointer out-value over: the caller owns it, a second call gives null.
    template <class T> static T* take(std::unique_ptr<T>& field) { return field.release(); }
    static char* take(std::unique_ptr<char[]>& field) { return field.release(); }

  private:
    static int put(UpnpAvArgumentsConverter& c, const char* name, const char* value);
    static int put(UpnpAvArgumentsConverter& c, const char* name, uint32_t value);
    static int put(UpnpAvArgumentsConverter& c, const char* name, int32_t value);
    static int put(UpnpAvArgumentsConverter& c, const char* name, bool value);
    static int put(UpnpAvArgumentsConverter& c, const char* name, const VaskCsvString& value);
    static int put(UpnpAvArgumentsConverter& c, const char* name, UpnpCdsBrowseFlag value);
    static int put(UpnpAvArgumentsConverter& c, const char* name, UpnpCmsDirection value);
    static int put(UpnpAvArgumentsConverter& c, const char* name, UpnpAvtSeekMode value);
    static int put(UpnpAvArgumentsConverter& c, const char* name, const UpnpCdsResult& value);
    static int put(UpnpAvArgumentsConverter& c, const char* name, const UpnpCdsTagValueList& value);
    static int put(UpnpAvArgumentsConverter& c, const char* name, const UpnpXSrsResult& value);
    static int put(UpnpAvArgumentsConverter& c, const char* name, const UpnpCpX_StartWFDResult& value);

    static int get(const UpnpAvArgumentsConverter& c, const char* name, std::unique_ptr<char[]>& field);
    static int get(const UpnpAvArgumentsConverter& c, const char* name,
                   std::unique_ptr<VaskCsvString>& field);
    static int get(const UpnpAvArgumentsConverter& c, const char* name, std::unique_ptr<UpnpCsvUI4>& field);
    static int get(const UpnpAvArgumentsConverter& c, const char* name,
                   std::unique_ptr<UpnpCdsResult>& field);
    static int get(const UpnpAvArgumentsConverter& c, const char* name,
                   std::unique_ptr<UpnpXSrsResult>& field);
    static int get(const UpnpAvArgumentsConverter& c, const char* name, uint32_t& field);
    static int get(const UpnpAvArgumentsConverter& c, const char* name, int32_t& field);
    static int get(const UpnpAvArgumentsConverter& c, const char* name, bool& field);
    static int get(const UpnpAvArgumentsConverter& c, const char* name, UpnpCmsDirection& field);
    static int get(const UpnpAvArgumentsConverter& c, const char* name, UpnpCmsConnectionStatus& field);
    static int get(const UpnpAvArgumentsConverter& c, const char* name, UpnpAvtTransportState& field);
    static int get(const UpnpAvArgumentsConverter& c, const char* name,
                   UpnpAvtRecordMediumWriteStatus& field);
};

#endif
