package com.tavo.pirl.dlna;

/** Fields and setters of every type the JNI helpers read and write, for their tests. */
public class FieldProbe {
    public String mText;
    public int mInt;
    public long mLong;
    public boolean mBool;
    public Object mObject;
    public int[] mInts;
    public String[] mTexts;

    public String calledText;
    public int calledInt;
    public long calledLong;
    public boolean calledBool;
    public Object calledObject;
    public int[] calledInts;

    public void setText(String v) { calledText = v; }
    public void setInt(int v) { calledInt = v; }
    public void setLong(long v) { calledLong = v; }
    public void setBool(boolean v) { calledBool = v; }
    public void setObject(Object v) { calledObject = v; }
    public void setInts(int[] v) { calledInts = v; }
    public void setThrows(int v) { throw new IllegalStateException("setter refuses " + v); }

    public int getInt() { return 41; }
    public boolean isOn() { return true; }
    public Object getObject() { return "object"; }
    public int[] getInts() { return mInts; }
    public int getThrows() { throw new IllegalStateException("getter refuses"); }
}
