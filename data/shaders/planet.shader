// Planets: the surface map, lit by the fixed pipeline with smooth shading.
// CULLFACE names the winding that is culled: the generated meshes wind
// their outer faces counter-clockwise.
TEXTURE colorMap < STRING UIName = "Surface"; >

TECHNIQUE pipeline
{
    PASS surface
    {
        LIGHTING true
        SHADEMODE Smooth
        CULLING true
        CULLFACE CW
        Z true
        ZWRITE true
        STREAMMAP 0 { float3 POSITION }
        STREAMMAP 1 { float3 NORMAL }
        STREAMMAP 2 { float2 TEXCOORD0 }
        VP FIXED
        FP FIXED
        SETTEXTURE 0 colorMap trilinear
        SETTEXENV 0 RGB(modulate, tex0, diffuse) A(replace, diffuse)
    }
}
