// Particles of the visual effects: unlit, coloured per vertex, never
// writing depth. The first technique adds onto what is behind (sparks,
// glows), the second blends by the particles' alpha (smoke, dust).
TEXTURE colorMap < STRING UIName = "Particle"; >

TECHNIQUE additive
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
        STREAMMAP 1 { float4 COLOR0 }
        STREAMMAP 2 { float2 TEXCOORD0 }
        VP FIXED
        FP FIXED
        SETTEXTURE 0 colorMap linear
        SETTEXENV 0 RGB(modulate, tex0, diffuse) A(modulate, tex0, diffuse)
    }
}

TECHNIQUE blended
{
    PASS cloud
    {
        LIGHTING false
        CULLING false
        BLEND true
        BLENDFUNC SrcAlpha OneMinusSrcAlpha
        Z true
        ZWRITE false
        STREAMMAP 0 { float3 POSITION }
        STREAMMAP 1 { float4 COLOR0 }
        STREAMMAP 2 { float2 TEXCOORD0 }
        VP FIXED
        FP FIXED
        SETTEXTURE 0 colorMap linear
        SETTEXENV 0 RGB(modulate, tex0, diffuse) A(modulate, tex0, diffuse)
    }
}
