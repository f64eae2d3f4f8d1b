package com.tavo.pirl.dlna;

/** State variables of a service, filled by the library. */
public class StateVariables {
    public StateVar[] mVariables;
}
