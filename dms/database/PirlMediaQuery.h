// What the content tree asks of the app's media: one page of child containers or of items
// for a query path. PirlDBWrapperQuery forwards to the Java query bridge; the database holds
// one of these so that the tree runs the same over the bridge or over a local source.
#ifndef PIRL_MEDIA_QUERY_H
#define PIRL_MEDIA_QUERY_H

#include "PirlDBWrapper.h"

namespace pirldms
{

class PirlMediaQuery
{
  public:
    virtual ~PirlMediaQuery() = default;
    // The codes and ownership of PirlDBWrapper's operations of the same names.
    virtual int GetContainerInfoList(PirlDBWrapper::QueryInfo& query, PirlDBWrapper::ContainerInfo** list,
                                     long& total, long start, long count, long* returned) = 0;
    virtual int GetContentInfoList(PirlDBWrapper::QueryInfo& query, PirlDBWrapper::ContentInfo** list,
                                   long& total, long start, long count, long* returned, char const* criteria,
                                   char const* sort) = 0;
};

class PirlDBWrapperQuery : public PirlMediaQuery
{
  public:
    explicit PirlDBWrapperQuery(PirlDBWrapper* wrapper) : m_wrapper(wrapper) {}
    int GetContainerInfoList(PirlDBWrapper::QueryInfo& query, PirlDBWrapper::ContainerInfo** list,
                             long& total, long start, long count, long* returned) override
    {
        return m_wrapper->GetContainerInfoList(query, list, total, start, count, returned);
    }
    int GetContentInfoList(PirlDBWrapper::QueryInfo& query, PirlDBWrapper::ContentInfo** list, long& total,
                           long start, long count, long* returned, char const* criteria,
                           char const* sort) override
    {
        return m_wrapper->GetContentInfoList(query, list, total, start, count, returned, criteria, sort);
    }

  private:
    PirlDBWrapper* m_wrapper; // not owned
};

} // namespace pirldms

#endif
