// Asteroids: rock texture under the fixed pipeline's lights, flat shaded so
// the facets show.
// CULLFACE names the winding that is culled: the generated meshes wind
// their outer faces counter-clockwise.
TEXTURE colorMap < STRING UIName = "Rock"; >

TECHNIQUE pipeline
{
    PASS rock
    {
        LIGHTING true
        SHADEMODE Flat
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
