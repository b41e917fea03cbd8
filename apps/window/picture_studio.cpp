/*
 * Renders prefabs into textures that are kept by image name and shown as pictures. prepare builds
 * the prefab, draws it through the camera it holds and stores the result; find looks it up, and
 * forget deletes everything, after which prepare renders anew. A failure is stored as well, as an
 * entry without a texture, so it is logged once rather than at every call. Rendering and
 * forgetting, and so the destructor, need the OpenGL context to be current.
 */
#include "apps/window/picture_studio.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "apps/window/camera_rig.h"
#include "apps/window/gl_state.h"
#include "apps/window/scene_renderer.h"
#include "engine/core/log.h"
#include "engine/render/render.h"
#include "engine/scene/object.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene_loader.h"

namespace qv::window {

PictureStudio::PictureStudio() = default;

PictureStudio::~PictureStudio() {
    forget();
}

void PictureStudio::cover(Vec2 size, Vec2& uv0, Vec2& uv1) {
    const float picture = static_cast<float>(kWidth) / static_cast<float>(kHeight);
    // A size without height counts as the picture's own shape, so nothing is cut. A picture twice
    // as wide as high, shown in a square, loses a quarter at each side: u runs from 0.25 to 0.75.
    const float wanted = size.y > 0 ? size.x / size.y : picture;
    float du = 0, dv = 0;  // the part cut off each side
    if (wanted > picture)
        dv = 0.5f * (1 - picture / wanted);
    else
        du = 0.5f * (1 - wanted / picture);
    // OpenGL's v grows upward in a rendered texture, so the top left corner has the larger v.
    uv0 = {du, 1 - dv};
    uv1 = {1 - du, dv};
}

PictureStudio::Picture PictureStudio::size_for(std::string_view image) {
    Picture p;
    const bool item = image.starts_with(kItemPrefix);
    p.width = item ? kItemWidth : kWidth;
    p.height = item ? kItemHeight : kHeight;
    return p;
}

void PictureStudio::prepare(Runtime& rt, const std::string& image, Vec2 window) {
    if (pictures_.contains(image)) return;
    Picture p = size_for(image);
    p.texture = render(rt, image, p.width, p.height);
    if (!p.texture) p = Picture{};
    pictures_.emplace(image, p);
    // Whatever viewport the rendering left, later drawing gets the whole window again.
    glViewport(0, 0, static_cast<GLsizei>(window.x), static_cast<GLsizei>(window.y));
}

// Null both for an image never prepared and for one that failed.
const PictureStudio::Picture* PictureStudio::find(const std::string& image) const {
    auto it = pictures_.find(image);
    return it != pictures_.end() && it->second.texture ? &it->second : nullptr;
}

void PictureStudio::forget() {
    for (auto& [name, p] : pictures_) {
        if (!p.texture) continue;
        // OpenGL may give a deleted name to a new texture, so GlState must drop it first.
        GlState::get().forget_texture(p.texture);
        glDeleteTextures(1, &p.texture);
    }
    pictures_.clear();
}

std::size_t PictureStudio::rendered() const {
    return static_cast<std::size_t>(
        std::count_if(pictures_.begin(), pictures_.end(), [](auto& kv) { return kv.second.texture; }));
}

GLuint PictureStudio::render(Runtime& rt, const std::string& image, int width, int height) {
    // The props live only while they are drawn: nothing of them runs, nothing joins the scene.
    std::shared_ptr<Object> props;
    try {
        props = rt.loader().build_prefab(image);
    } catch (const std::exception& e) {
        rt.log().error("picture " + image + " is drawn plain: " + e.what());
        return 0;
    }
    const Camera* cam = props->get_component_in_children<Camera>();
    if (!cam) {
        rt.log().error("picture " + image + " is drawn plain: prefabs/" + image +
                       ".json holds no Camera to see it through");
        return 0;
    }
    CameraView view;
    view.position = cam->transform().position();
    view.rotation = cam->transform().rotation();
    view.fov = cam->fieldOfView;
    view.near_clip = cam->nearClip;
    view.far_clip = cam->farClip;
    view.background = cam->background;
    // The aspect is the picture's, not the window's.
    view.finish(static_cast<float>(width) / static_cast<float>(height));

    GLint screen = 0;
    // The caller may be drawing into a framebuffer other than 0, so the bound one is remembered
    // and put back below.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &screen);
    const GLuint texture = GlState::get().new_target_texture(width, height);
    GLuint depth = GlState::new_depth_buffer(width, height), fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        if (!renderer_) renderer_ = std::make_unique<SceneRenderer>();
        renderer_->draw_detached(rt, {props.get()}, view,
                                 {static_cast<float>(width), static_cast<float>(height)});
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(screen));
    // Deleting the framebuffer leaves the colour texture alive; the depth buffer is needed only
    // during the drawing.
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &depth);
    if (!complete) {
        rt.log().error("picture " + image + " is drawn plain: no framebuffer to render it in");
        GlState::get().forget_texture(texture);
        glDeleteTextures(1, &texture);
        return 0;
    }
    // Mipmapped, so a level button's small copy is as smooth as the mode tile's large one.
    GlState::get().bind_texture(texture);
    // Must follow the drawing, since the smaller levels are made from what the texture holds at
    // this moment.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    return texture;
}

}  // namespace qv::window
