TEXTURE colorMap < STRING UIName = "Colour"; BOOL show = true; >
VECTOR tint = {1, 0.5, 0.25, 1}
FLOAT spin : Timer = {1}
#if defined(HIGH_QUALITY) && !defined(LOW)
FLOAT extra = FSin(1, 0, 0, 0)
#endif
TECHNIQUE fixed {
  PASS p0 {
    LIGHTING false CULLING true CULLFACE CW BLEND true BLENDFUNC SrcAlpha OneMinusSrcAlpha
    ALPHATEST true Greater 0.1 ZFUNC LEqual COLORMASK true true true false
    STREAMMAP 0 { float3 POSITION float3 NORMAL float2 TEXCOORD0 }
    VP FIXED FP FIXED
    SETTEXTURE 0 colorMap ccr trilinear TEXCOORDINDEX(0) LODBIAS(-1) ANISOTROPY(2)
    SETTEXENV 0 COLOR(tint) RGB(modulate, tex0, diffuse) 2X A(replace, INVERT(tex0.A))
    SETTEXGEN 0 sphere_map sphere_map none none
    SETTEXMATRIX 0 TRANSLATE(0.5, 0.5) ROTATE(spin) SCALE(2, 2) STRETCH(sin, 1, 2, 3, 4)
  }
}
