// Ship hulls: the hull texture lit per pixel where the GL context has a
// shading language, by the fixed pipeline otherwise. Texels of alpha 0 are
// the party band, tinted with fleetColor, which each ship sets to its
// party's colour (white without a party).
// CULLFACE names the winding that is culled: the generated meshes wind
// their outer faces counter-clockwise.
TEXTURE colorMap < STRING UIName = "Hull"; >
VECTOR glowColor = {0.3, 0.6, 1.0, 1.0}
VECTOR fleetColor = {1.0, 1.0, 1.0, 1.0}

TECHNIQUE perPixel
{
    PASS hull
    {
        LIGHTING true
        CULLING true
        CULLFACE CW
        Z true
        ZWRITE true
        STREAMMAP 0 { float3 POSITION }
        STREAMMAP 1 { float3 NORMAL }
        STREAMMAP 2 { float2 TEXCOORD0 }
        VP COMPILE glsl gl110 main () {
            "varying vec3 normal; varying vec3 eye;
             void main() {
                 normal = gl_NormalMatrix * gl_Normal;
                 eye = vec3(gl_ModelViewMatrix * gl_Vertex);
                 gl_TexCoord[0] = gl_MultiTexCoord0;
                 gl_Position = ftransform();
             }" }
        FP COMPILE glsl gl110 main (colorMap) {
            "uniform sampler2D colorMap; uniform vec4 fleetColor; varying vec3 normal; varying vec3 eye;
             void main() {
                 vec3 n = normalize(normal);
                 vec3 l = normalize(gl_LightSource[0].position.xyz - eye);
                 vec3 h = normalize(l - normalize(eye));
                 float d = max(dot(n, l), 0.0);
                 float s = d > 0.0 ? pow(max(dot(n, h), 0.0), 24.0) : 0.0;
                 vec4 base = texture2D(colorMap, gl_TexCoord[0].xy);
                 vec3 albedo = base.rgb * mix(fleetColor.rgb, vec3(1.0), base.a);
                 vec3 c = albedo * (0.15 + d * gl_LightSource[0].diffuse.rgb) + s * gl_LightSource[0].specular.rgb * 0.6;
                 gl_FragColor = vec4(c, 1.0);
             }" }
        SETTEXTURE 0 colorMap trilinear
    }
}

TECHNIQUE pipeline
{
    PASS hull
    {
        LIGHTING true
        CULLING true
        CULLFACE CW
        Z true
        ZWRITE true
        STREAMMAP 0 { float3 POSITION }
        STREAMMAP 1 { float3 NORMAL }
        STREAMMAP 2 { float2 TEXCOORD0 }
        VP FIXED
        FP FIXED
        // Unit 0 puts the party's colour where the texture's alpha is 0;
        // unit 1 (the same texture, only so that its stage runs) lights it.
        SETTEXTURE 0 colorMap trilinear
        SETTEXTURE 1 colorMap trilinear
        SETTEXENV 0 COLOR(fleetColor) RGB(interp, tex0, const, tex0.A) A(replace, diffuse)
        SETTEXENV 1 RGB(modulate, previous, diffuse) A(replace, previous)
    }
}
