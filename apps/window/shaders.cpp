#include "apps/window/shaders.h"

#include <stdexcept>
#include <vector>

namespace qv::window {

std::string ShaderSources::header(bool es) {
    return es ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
              : "#version 330 core\n";
}

// Meshes, drawn instanced: a sun, hemisphere ambient, up to eight point and spot lights (police
// lights, headlights), emission, a procedural pattern for textured materials (liveries) and
// fog. The sun and the ambient light are worked out per vertex (the meshes are flat-faced or
// finely rounded, so that is what a pixel would get); the point and spot lights per pixel, or
// per vertex with LOW_QUALITY. A program is built for each set of the switches in front:
// LIGHTS n (the instances are reached by n lights: a loop of a fixed length, which a software
// rasteriser unrolls), PATTERN (they show a pattern), LOW_QUALITY. A software rasteriser pays
// for every value handed from the vertices to the pixels, so the pixels get only what they
// cannot be given done.
const char* const ShaderSources::lit_common = R"(
#if defined(LIGHTS) && !defined(LOW_QUALITY)
#define PIXEL_LIGHTS
#endif
uniform vec3 u_camera_pos;
uniform int u_two_sided;
#ifdef LIGHTS
uniform vec3 u_light_pos[LIGHTS];
uniform vec3 u_light_color[LIGHTS];
uniform float u_light_inv_range[LIGHTS];
uniform vec3 u_light_dir[LIGHTS];
uniform float u_light_cos[LIGHTS];

vec3 point_lights(vec3 world, vec3 n) {
    vec3 sum = vec3(0.0);
    for (int i = 0; i < LIGHTS; ++i) {
        vec3 to_light = u_light_pos[i] - world;
        float d2 = dot(to_light, to_light);
        float inv_d = inversesqrt(max(d2, 1e-8));
        vec3 l = to_light * inv_d;
        float fall = clamp(1.0 - d2 * inv_d * u_light_inv_range[i], 0.0, 1.0);
        float cone = 1.0;
        if (u_light_cos[i] > -1.5)
            cone = smoothstep(u_light_cos[i], mix(u_light_cos[i], 1.0, 0.3), dot(-l, u_light_dir[i]));
        sum += u_light_color[i] * fall * fall * cone * max(dot(n, l), 0.0);
    }
    return sum;
}
#endif

// Both sides of a flat shape are lit, whichever way the content turned it.
vec3 facing(vec3 n, vec3 world) {
    return (u_two_sided != 0 && dot(n, u_camera_pos - world) < 0.0) ? -n : n;
}
)";

const char* const ShaderSources::lit_vertex = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 i_model0;
layout(location = 3) in vec4 i_model1;
layout(location = 4) in vec4 i_model2;
layout(location = 5) in vec4 i_model3;
layout(location = 6) in vec3 i_normal0;
layout(location = 7) in vec3 i_normal1;
layout(location = 8) in vec3 i_normal2;
layout(location = 9) in vec4 i_color;
layout(location = 10) in vec4 i_pattern;  // the pattern's colour, and its kind in w
layout(location = 11) in float i_emission;
uniform mat4 u_view_proj;
uniform vec3 u_sun_dir;
uniform vec3 u_sun_color;
uniform vec3 u_sky_ambient;
uniform vec3 u_ground_ambient;
out vec3 v_eye;
out vec4 v_lit;  // the colour under the sun and the sky, glow added; the alpha
#ifdef PATTERN
out vec3 v_local;
out vec3 v_pattern_lit;  // what the pattern's colour adds to v_lit where it shows
flat out int v_pattern;
#endif
#ifdef PIXEL_LIGHTS
out vec3 v_color;
out vec3 v_normal;
#  ifdef PATTERN
out vec3 v_pattern_color;
#  endif
#endif
void main() {
    mat4 model = mat4(i_model0, i_model1, i_model2, i_model3);
    vec4 world = model * vec4(a_pos, 1.0);
    vec3 n = facing(normalize(mat3(i_normal0, i_normal1, i_normal2) * a_normal), world.xyz);
    vec3 ambient = mix(u_ground_ambient, u_sky_ambient, n.y * 0.5 + 0.5);
    vec3 light = ambient + u_sun_color * max(dot(n, -u_sun_dir), 0.0);
#if defined(LIGHTS) && !defined(PIXEL_LIGHTS)
    light += point_lights(world.xyz, n);
#endif
    v_eye = world.xyz - u_camera_pos;
    // Everything but the pattern and the lights worked out per pixel is the same across a
    // face, so the pixels are handed it done.
    v_lit = vec4(i_color.rgb * light + i_color.rgb * i_emission, i_color.a);
#ifdef PATTERN
    v_local = a_pos;
    v_pattern_lit = (i_pattern.rgb - i_color.rgb) * light;
    v_pattern = int(i_pattern.w + 0.5);
#endif
#ifdef PIXEL_LIGHTS
    v_color = i_color.rgb;
    v_normal = n;
#  ifdef PATTERN
    v_pattern_color = i_pattern.rgb;
#  endif
#endif
    gl_Position = u_view_proj * world;
}
)";

const char* const ShaderSources::lit_fragment = R"(
in vec3 v_eye;
in vec4 v_lit;
#ifdef PATTERN
in vec3 v_local;
in vec3 v_pattern_lit;
flat in int v_pattern;
#endif
#ifdef PIXEL_LIGHTS
in vec3 v_color;
in vec3 v_normal;
#  ifdef PATTERN
in vec3 v_pattern_color;
#  endif
#endif
out vec4 frag;
uniform vec3 u_fog_color;
uniform float u_fog_exp2;  // the fog's density squared, over ln 2

#ifdef PATTERN
float pattern_mask(int kind, vec3 q) {
    // Off the faces' own planes (a unit box's faces lie on whole quarters), so the pattern does
    // not flicker between cells along them.
    vec3 p = q + vec3(0.0131, 0.0173, 0.0119);
    if (kind == 1) return step(0.5, fract(p.z * 3.0 + p.y * 1.5));
    if (kind == 2) return mod(floor(p.x * 4.0) + floor(p.y * 4.0) + floor(p.z * 4.0), 2.0);
    if (kind == 3) return step(0.15, abs(p.y)) * step(abs(p.y), 0.35);
    if (kind == 4) return step(length(p.xz * vec2(2.0, 1.2)), 0.45);
    return 0.0;
}
#endif

void main() {
    vec3 c = v_lit.rgb;
#ifdef PATTERN
    float mask = pattern_mask(v_pattern, v_local);
    c += mask * v_pattern_lit;
#endif
#ifdef PIXEL_LIGHTS
    vec3 base = v_color;
#  ifdef PATTERN
    base = mix(base, v_pattern_color, mask);
#  endif
    vec3 world = v_eye + u_camera_pos;
    c += base * point_lights(world, facing(normalize(v_normal), world));
#endif
    // 1 - exp(-(distance * density)^2), without the square root.
    float fog = 1.0 - exp2(-dot(v_eye, v_eye) * u_fog_exp2);
    frag = vec4(mix(c, u_fog_color, clamp(fog, 0.0, 1.0)), v_lit.a);
}
)";

// The effect and the interface quads: a texture coordinate and a colour at every corner, handed
// on as they are. Their vertex stages begin with this and add the position (and the effects a
// shape).
const char* const ShaderSources::quad_vertex_common = R"(
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
out vec2 v_uv;
out vec4 v_color;
void pass_corner() {
    v_uv = a_uv;
    v_color = a_color;
}
)";

std::string ShaderSources::quad_vertex(const char* body) {
    return std::string(quad_vertex_common) + body;
}

// Particles, glows, light pictures and trails: world-space quads with a colour and a shape.
const char* const ShaderSources::effect_vertex = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 3) in float a_shape;
uniform mat4 u_view_proj;
out float v_shape;
void main() {
    pass_corner();
    v_shape = a_shape;
    gl_Position = u_view_proj * vec4(a_pos, 1.0);
}
)";

const char* const ShaderSources::effect_fragment = R"(
in vec2 v_uv;
in vec4 v_color;
in float v_shape;
out vec4 frag;
void main() {
    float r = length(v_uv * 2.0 - 1.0);
    float a = 1.0;
    if (v_shape > 1.5) a = 1.0 - smoothstep(0.8, 1.0, r);          // disc
    else if (v_shape > 0.5) a = pow(clamp(1.0 - r, 0.0, 1.0), 2.0); // soft glow
    if (a <= 0.001) discard;
    frag = vec4(v_color.rgb, v_color.a * a);
}
)";

const char* const ShaderSources::ui_vertex = R"(
layout(location = 0) in vec2 a_pos;
uniform vec2 u_screen;
void main() {
    pass_corner();
    gl_Position = vec4(a_pos / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const ShaderSources::ui_fragment = R"(
in vec2 v_uv;
in vec4 v_color;
out vec4 frag;
uniform sampler2D u_tex;
void main() {
    frag = v_color * texture(u_tex, v_uv);
}
)";

// Flat rectangles: no texture read, which a software rasteriser pays dearly for at every pixel.
const char* const ShaderSources::ui_flat_fragment = R"(
in vec4 v_color;
out vec4 frag;
void main() {
    frag = v_color;
}
)";

// The sky: a gradient over the view direction, from the horizon's haze up to the camera's
// background colour, drawn where nothing else was. Its colour changes smoothly over the screen,
// so it is worked out at the corners of a grid of cells (kSkyColumns x kSkyRows, a cell from
// gl_VertexID) and the pixels only blend it.
const char* const ShaderSources::sky_vertex = R"(
uniform mat4 u_inv_view_proj;
uniform vec3 u_top;
uniform vec3 u_horizon;
uniform vec3 u_ground;
uniform ivec2 u_cells;
out vec3 v_color;
void main() {
    // One strip a row of cells, along its lower and upper edges in turn, so each corner is
    // worked out once a row; the rows are joined by two repeated corners, whose triangles have
    // no area. Each cell is cut along the same diagonal as two separate triangles would be.
    int per_row = 2 * u_cells.x + 4;
    int row = gl_VertexID / per_row;
    int k = gl_VertexID - row * per_row;
    ivec2 at = k < per_row - 2 ? ivec2(k / 2, row + (k & 1))
                               : ivec2(k == per_row - 2 ? u_cells.x : 0, row + 1);
    vec2 p = vec2(at) / vec2(u_cells) * 2.0 - 1.0;
    vec4 far_point = u_inv_view_proj * vec4(p, 1.0, 1.0);
    vec4 near_point = u_inv_view_proj * vec4(p, -1.0, 1.0);
    vec3 dir = normalize(far_point.xyz / far_point.w - near_point.xyz / near_point.w);
    v_color = dir.y >= 0.0 ? mix(u_horizon, u_top, pow(dir.y, 0.6))
                           : mix(u_horizon, u_ground, clamp(-dir.y * 4.0, 0.0, 1.0));
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* const ShaderSources::sky_fragment = R"(
in vec3 v_color;
out vec4 frag;
void main() {
    frag = vec4(v_color, 1.0);
}
)";

namespace {

GLuint compile(std::string_view name, GLenum kind, const char* body) {
    const std::string src = ShaderSources::header(kOpenGlEs) + body;
    const char* text = src.c_str();
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> log(static_cast<std::size_t>(len) + 1);
        glGetShaderInfoLog(s, len, nullptr, log.data());
        glDeleteShader(s);
        throw std::runtime_error("shader " + std::string(name) + ": " + log.data());
    }
    return s;
}

}  // namespace

ShaderProgram::ShaderProgram(std::string_view name, const char* vertex, const char* fragment) {
    GLuint vs = compile(name, GL_VERTEX_SHADER, vertex);
    GLuint fs = compile(name, GL_FRAGMENT_SHADER, fragment);
    id_ = glCreateProgram();
    glAttachShader(id_, vs);
    glAttachShader(id_, fs);
    glLinkProgram(id_);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(id_, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> log(static_cast<std::size_t>(len) + 1);
        glGetProgramInfoLog(id_, len, nullptr, log.data());
        glDeleteProgram(id_);
        id_ = 0;
        throw std::runtime_error("program " + std::string(name) + ": " + log.data());
    }
}

ShaderProgram::~ShaderProgram() {
    if (id_) glDeleteProgram(id_);
}

ShaderProgram& ShaderProgram::operator=(ShaderProgram&& o) noexcept {
    if (this != &o) {
        if (id_) glDeleteProgram(id_);
        id_ = o.id_;
        o.id_ = 0;
    }
    return *this;
}

}  // namespace qv::window
