// The media server's CDS action factory: Browse and Search with the application's hooks, and
// CreateObject decided by the Java side when it gives a handler, natively otherwise.
#ifndef CDS_ACTION_FACTORY_IMPL_H
#define CDS_ACTION_FACTORY_IMPL_H

#include <jni.h>

#include "VaskImsCdsActionFactory.h"

class CdsActionFactoryImpl : public VaskImsCdsActionFactory
{
  public:
    explicit CdsActionFactoryImpl(VaskImsServiceFactory* owner) : VaskImsCdsActionFactory(owner) {}

    VaskImsCdsBrowse* Create_Browse(VaskImsCdsActionFactory* owner, MsDBManager* db) override;
    VaskImsCdsSearch* Create_Search(VaskImsCdsActionFactory* owner, MsDBManager* db) override;
    // Null without a database or without "CreateObject" in its ContentDirectory description.
    VaskImsCdsCreateObject* Create_CreateObject(VaskImsCdsActionFactory* owner, MsDBManager* db) override;

    // A global reference to the create-object handler of the registered Java CDS action
    // factory, or null (a throwing factory too). Runs on the core's dispatch thread at every
    // server start; it detaches only a thread it attached itself.
    static jobject CreateCdsCreateObjectJava();
};

#endif
