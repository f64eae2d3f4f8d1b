package com.tavo.pirl.dlna;

/** Control of a renderer: AVTransport and RenderingControl actions, and generic SOAP calls. */
public class DlnaDmcJni {
    public static native MediaInfo dlnadmcGetMediaInfo(String udn, int instanceId);
    public static native TransportInfo dlnadmcGetTransportInfo(String udn, int instanceId);
    public static native PositionInfo dlnadmcGetPositionInfo(String udn, int instanceId);
    public static native DmrDeviceCapabilities dlnadmcGetDeviceCapabilities(String udn, int instanceId);
    public static native TransportSettings dlnadmcGetTransportSettings(String udn, int instanceId);
    public static native String[] dlnadmcGetCurrentTransportActions(String udn, int instanceId);
    public static native PresetNameList dlnadmcRcListPreset(String udn, int instanceId);
    public static native int dlnadmcStop(String udn, int instanceId);
    public static native int dlnadmcPause(String udn, int instanceId);
    public static native int dlnadmcNext(String udn, int instanceId);
    public static native int dlnadmcPrevious(String udn, int instanceId);
    public static native int dlnadmcSetAVTransportURI(String udn, int instanceId, String uri, String metadata);
    public static native int dlnadmcSetNextAVTransportURI(String udn, int instanceId, String uri, String metadata);
    public static native int dlnadmcPlay(String udn, int instanceId, String speed);
    public static native int dlnadmcSetPlayMode(String udn, int instanceId, String mode);
    public static native int dlnadmcRcSelectPreset(String udn, int instanceId, String presetName);
    public static native int dlnadmcRcGetVolume(String udn, int instanceId, String channel);
    public static native int dlnadmcRcGetVolumeDB(String udn, int instanceId, String channel);
    public static native int dlnadmcRcGetMute(String udn, int instanceId, String channel);
    public static native int dlnadmcSeek(String udn, int instanceId, int seekMode, String target);
    public static native int dlnadmcXPlayURI(String udn, int instanceId, String uri, String metadata,
                                             String seekParamList, String playSpeed);
    public static native int dlnadmcRcSetVolume(String udn, int instanceId, String channel, int volume);
    public static native int dlnadmcRcSetVolumeDB(String udn, int instanceId, String channel, int volume);
    public static native int dlnadmcRcSetMute(String udn, int instanceId, String channel, boolean mute);
    public static native ProtocolInfo dlnadmcGetDmrProtocolInfo(String udn);
    public static native int dlnadmcCallSoapAction(String udn, String serviceType, String action, String[] in,
                                                   String[] out);
}
