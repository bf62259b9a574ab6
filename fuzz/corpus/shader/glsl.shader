VECTOR tint = {0, 1, 0, 1}
TECHNIQUE glsl {
  PASS p0 {
    STREAMMAP 0 { float3 POSITION }
    VP COMPILE glsl gl110 main (tint) < STRING note = "vertex"; > { "void main() { gl_Position = ftransform(); }" }
    FP COMPILE glsl gl110 main (tint) { "uniform vec4 tint; void main() { gl_FragColor = tint; }" }
  }
}
TECHNIQUE old { PASS p { STREAMMAP 0 { float3 POSITION } VP ASM { "" "!!ARBvp1.0 END" } FP FIXED } }
