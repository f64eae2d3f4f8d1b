package com.tavo.pirl.dlna;

/** Description of one device, filled by the library. */
public class DeviceMetadata {
    public String location;
    public String host;
    public String mac_address;
    public String friendly_name;
    public String presentation_url;
    public String manufacturer;
    public String model_description;
    public String model_name;
    public String model_number;
    public String device_type;
    public String service_type;
    public String manufacturer_url;
    public String model_url;
    public String serial_number;
    public String udn;
    public String upc;
    public String x_dlnadoc;
    public String x_dlnacap;
    public IconList iconList;
    public String x_av_physical_unit_info;
    public String x_av_server_info;
    public String standard_cds;
    public String video_root;
    public String music_root;
    public String photo_root;
    public String video_auto_sync_container;
    public String video_live_tuner_container;
    public String x_wakeup_on_lan;
    public String standard_dmr;
    public String max_bgmcount;
    public int device_state;
    public int device_error_code;
}
