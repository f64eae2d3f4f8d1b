// What every advertisement command's client does: dispose of the command once it ran or was
// refused. The alive, byebye and M-SEARCH client interfaces derive from it.
#ifndef CCL_COMMAND_CLIENT_H
#define CCL_COMMAND_CLIENT_H

class CclAdvertisementCommand;

class CclCommandClient
{
  public:
    virtual ~CclCommandClient() {}
    // Deletes the command (an alive command deletes the tree it still holds). Called on the
    // executor's worker after the command ran or was taken while the executor stopped, or on
    // the offering thread by the rejection listener.
    virtual void Dispose(CclAdvertisementCommand* command) = 0;
};

#endif
