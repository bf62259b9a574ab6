// Shots: unlit and added onto what is behind them, so they glow.
TEXTURE colorMap < STRING UIName = "Glow"; >

TECHNIQUE pipeline
{
    PASS glow
    {
        LIGHTING false
        CULLING false
        BLEND true
        BLENDFUNC SrcAlpha One
        Z true
        ZWRITE false
        STREAMMAP 0 { float3 POSITION }
        STREAMMAP 1 { float3 NORMAL }
        STREAMMAP 2 { float2 TEXCOORD0 }
        VP FIXED
        FP FIXED
        SETTEXTURE 0 colorMap linear
        SETTEXENV 0 RGB(replace, tex0) A(replace, tex0)
    }
}
