// What a control-point director builds from: the five collaborators of the control point,
// the pending limit and the control point itself. Each destroy undoes its create.
#ifndef CCL_CONTROL_POINT_BUILDER_H
#define CCL_CONTROL_POINT_BUILDER_H

class CclControlPoint;
class CclDeviceList;
class CclNac;
class CclThreadPoolExecutor;
class UpnpGenericCP;

class CclControlPointBuilder
{
  public:
    virtual ~CclControlPointBuilder() {}
    // Each create returns null on failure.
    virtual UpnpGenericCP* CreateUpnpGenericCP() = 0;
    virtual void DestroyUpnpGenericCP() = 0;
    virtual CclDeviceList* CreateDeviceList() = 0;
    virtual void DestroyDeviceList() = 0;
    virtual CclNac* CreateNac() = 0;
    virtual void DestroyNac() = 0;
    virtual CclThreadPoolExecutor* CreateAdvertisementExecutor() = 0;
    virtual void DestroyAdvertisementExecutor() = 0;
    virtual CclThreadPoolExecutor* CreateMSearchExecutor() = 0;
    virtual void DestroyMSearchExecutor() = 0;
    virtual int GetPendingLimit() = 0;
    virtual CclControlPoint* CreateControlPoint(UpnpGenericCP& genericCP, CclNac& nac, CclDeviceList& list,
                                                CclThreadPoolExecutor& advertisement,
                                                CclThreadPoolExecutor& msearch, int pendingLimit) = 0;
};

#endif
