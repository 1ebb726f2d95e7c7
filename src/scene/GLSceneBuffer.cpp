/*
 * TGLSceneBuffer owns a rendering context and draws the scene that its camera belongs to,
 * following that camera and its scene through free and change listeners. RenderFrame activates the
 * context and sets the render state. It then clears, builds the matrices with PrepareMatrices and
 * hands a filled TRenderContextInfo to the scene's objects through RenderScene. PickInRect runs
 * the same matrix and scene path in OpenGL selection mode, with a pick matrix and colour writes
 * off. It decodes the hit records into a TGLPickList sorted by minimum depth. The rendering_ flag
 * blocks re-entry and silences OnChange during any pass or context creation.
 */
#include "scene/GLSceneBuffer.h"

#include "platform/Errors.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------------------------
// TGLPickList

void TGLPickList::Add(TPickRecord record) { records_.push_back(std::move(record)); }

// stable_sort keeps hits with equal depth in the order they were recorded, and psDefault and
// psName leave the recorded order untouched.
void TGLPickList::Sort() {
    switch (sortType_) {
    case psMinDepth:
        std::stable_sort(records_.begin(), records_.end(),
                         [](const TPickRecord &a, const TPickRecord &b) { return a.ZMin < b.ZMin; });
        break;
    case psMaxDepth:
        std::stable_sort(records_.begin(), records_.end(),
                         [](const TPickRecord &a, const TPickRecord &b) { return a.ZMax < b.ZMax; });
        break;
    case psDefault:
    case psName:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// TGLSceneBuffer

TGLSceneBuffer::TGLSceneBuffer() {
    sortScratch_.reserve(256);
    pickNames_.reserve(256);
    modelViewStack_.reserve(8);
}

// SetCamera(nullptr) unregisters from the camera and, through ListenToScene(nullptr), from its
// scene, before the context is released.
TGLSceneBuffer::~TGLSceneBuffer() {
    SetCamera(nullptr);
    ListenToScene(nullptr);
    DestroyRenderingContext();
}

// An equal colour returns early, so no change notice is sent.
void TGLSceneBuffer::SetBackgroundColor(const TGLColor &color) {
    if (backgroundColor_ == color) return;
    backgroundColor_ = color;
    SceneChanged();
}

void TGLSceneBuffer::SetBackgroundAlpha(float alpha) {
    if (backgroundAlpha_ == alpha) return;
    backgroundAlpha_ = alpha;
    SceneChanged();
}

// Unregistering from the old scene before registering with the new one, together with the
// same-scene early return, keeps the buffer listed at most once.
void TGLSceneBuffer::ListenToScene(TGLScene *scene) {
    if (scene_ == scene) return;
    if (scene_) {
        scene_->RemoveChangeListener(this);
        scene_->RemoveFreeListener(this);
    }
    scene_ = scene;
    if (scene_) {
        scene_->AddChangeListener(this);
        scene_->AddFreeListener(this);
    }
}

// The buffer always listens to the scene of its current camera, so changing the camera also
// switches or drops the scene listener.
void TGLSceneBuffer::SetCamera(TGLCamera *camera) {
    if (camera_ == camera) return;
    if (camera_) camera_->RemoveFreeListener(this);
    camera_ = camera;
    if (camera_) camera_->AddFreeListener(this);
    ListenToScene(camera_ ? camera_->Scene() : nullptr);
    SceneChanged();
}

// Only the stored pointer is cleared; the freed object is not called back.
void TGLSceneBuffer::ObjectFreed(FreeNotifier *object) {
    if (object == camera_) {
        camera_ = nullptr;
    } else if (object == scene_) {
        scene_ = nullptr; // it unlists its listeners itself
    }
}

// Notices raised while rendering_ is set, such as SetCurrentCamera during PrepareMatrices, never
// reach OnChange.
void TGLSceneBuffer::SceneChanged() {
    if (!rendering_ && OnChange) OnChange();
}

void TGLSceneBuffer::ResizeViewport(int width, int height) {
    // Sizes below 1 are clamped, so ResizeViewport(0, -5) gives a 1 x 1 viewport; without a
    // context, RenderFrame applies the size later.
    vpWidth_ = width < 1 ? 1 : width;
    vpHeight_ = height < 1 ? 1 : height;
    if (context_) {
        context_->Activate();
        glViewport(0, 0, vpWidth_, vpHeight_);
        context_->Deactivate();
    }
}

void TGLSceneBuffer::CreateRenderingContext(std::unique_ptr<TGLContext> context) {
    DestroyRenderingContext();
    if (!context) throw OrvantaError(QStringLiteral("Failed to create RenderingContext."));
    // Set so that change notices raised while the context is being set up stay silent.
    rendering_ = true;
    try {
        context->ColorBits = ColorDepth;
        context->DepthBits = DepthPrecision;
        context->StencilBits = (ContextOptions & roStencilBuffer) ? 8 : 0;
        context->AlphaBits = (ContextOptions & roDestinationAlpha) ? 8 : 0;
        context->DoubleBuffered = (ContextOptions & roDoubleBuffer) != 0;
        context->Activate(); // raises the version and activation errors
        // Starts at 8 in case the query leaves it unset; blueBits_ later decides dithering in
        // SetupRenderState.
        GLint blue = 8;
        glGetIntegerv(GL_BLUE_BITS, &blue);
        blueBits_ = blue;
        glViewport(0, 0, vpWidth_, vpHeight_);
        // context_ is assigned only after Activate succeeds; if Activate throws, the local pointer
        // destroys the context and the buffer stays without one.
        context_ = std::move(context);
        SetupRenderState();
        // The alpha is 1 here; RenderFrame clears with backgroundAlpha_.
        glClearColor(backgroundColor_.Red, backgroundColor_.Green, backgroundColor_.Blue, 1);
        context_->Deactivate();
    } catch (...) {
        context_.reset();
        rendering_ = false;
        throw;
    }
    rendering_ = false;
}

void TGLSceneBuffer::DestroyRenderingContext() { context_.reset(); }

void TGLSceneBuffer::SetupRenderState() {
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, AmbientColor.Data());
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, (ContextOptions & roTwoSideLighting) ? GL_TRUE : GL_FALSE);
    glEnable(GL_NORMALIZE);
    if (DepthTest) glEnable(GL_DEPTH_TEST); else glDisable(GL_DEPTH_TEST);
    if (FaceCulling) glEnable(GL_CULL_FACE); else glDisable(GL_CULL_FACE);
    if (Lighting) glEnable(GL_LIGHTING); else glDisable(GL_LIGHTING);
    if (FogEnable) glEnable(GL_FOG); else glDisable(GL_FOG);
    // Dithering is used only when the blue channel has fewer than 8 bits, for example 5 in a 5-6-5
    // format.
    if (blueBits_ < 8) glEnable(GL_DITHER); else glDisable(GL_DITHER);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glShadeModel(ShadeModel == smFlat ? GL_FLAT : GL_SMOOTH);
    // State that the window system's own drawing may have left behind.
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_SCISSOR_TEST);
}

// baseProjection_ holds only the identity or the pick matrix, taken before the camera frustum;
// projection_ holds the full projection and modelView_ the camera view.
void TGLSceneBuffer::PrepareMatrices(int left, int top, int width, int height, int dpi, const QRect *pickRegion) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (pickRegion) {
        // Window pixels (logical, y down) to framebuffer pixels (y up).
        const double r = pixelRatio_;
        const double l = pickRegion->left() * r, t = pickRegion->top() * r;
        // QRect's right() and bottom() are the rectangle's right and bottom coordinates.
        const double rt = pickRegion->right() * r, b = pickRegion->bottom() * r;
        GLint viewport[4] = {left, top, width, height};
        // With rect (9,19)-(11,21) and ratio 2, l=18, t=38, rt=22, b=42, giving centre x 20, y
        // height-40, and a 4 x 4 pick area; y is flipped against the viewport height.
        const double cx = std::floor((l + rt) / 2), cy = height - std::floor((t + b) / 2);
        gluPickMatrix(cx, cy, std::fabs(rt - l), std::fabs(b - t), viewport);
    }
    glGetFloatv(GL_PROJECTION_MATRIX, baseProjection_.Data());
    if (camera_) {
        camera_->BuildFrustum(left, top, width, height, width, height, dpi);
    }
    glGetFloatv(GL_PROJECTION_MATRIX, projection_.Data());
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (camera_) {
        if (camera_->Scene()) camera_->Scene()->SetCurrentCamera(camera_);
        camera_->ApplyView();
        cameraPosition_ = camera_->WorldPosition();
    }
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView_.Data());
}

void TGLSceneBuffer::PushModelViewMatrix(const TMatrix4f &m) {
    modelViewStack_.push_back(modelView_);
    modelView_ = m;
}

// Popping an empty stack leaves modelView_ unchanged.
void TGLSceneBuffer::PopModelViewMatrix() {
    if (modelViewStack_.empty()) return;
    modelView_ = modelViewStack_.back();
    modelViewStack_.pop_back();
}

void TGLSceneBuffer::RenderScene(TDrawState state) {
    // Re-syncs the scene listener if the camera has moved to another scene since SetCamera.
    if (camera_ && camera_->Scene() != scene_) ListenToScene(camera_->Scene());
    TGLScene *scene = camera_ ? camera_->Scene() : nullptr;
    if (!scene) return;
    TRenderContextInfo rci;
    rci.buffer = this;
    rci.scene = scene;
    rci.camera = camera_;
    rci.drawState = state;
    rci.viewPortWidth = vpWidth_;
    rci.viewPortHeight = vpHeight_;
    rci.renderDPI = renderDPI_;
    // Inherited settings resolve here: osInherited becomes osRenderBlendedLast and vcInherited
    // becomes vcNone.
    rci.objectsSorting = ObjectsSorting == osInherited ? osRenderBlendedLast : ObjectsSorting;
    rci.visibilityCulling = VisibilityCulling == vcInherited ? vcNone : VisibilityCulling;
    rci.cameraPosition = cameraPosition_;
    // camera_ is non-null here because a scene is only found through the camera.
    rci.cameraDirection = camera_->LastDirection();
    rci.baseProjection = baseProjection_;
    rci.modelViewMatrix = modelView_;
    rci.nearClippingDistance = camera_->NearPlane();
    rci.farClippingDistance = camera_->DepthOfView();
    rci.bufferFaceCulling = FaceCulling;
    rci.bufferLighting = Lighting;
    rci.sortScratch = &sortScratch_;
    // Selection name n refers to pickNames_[n-1], which PickInRect relies on when decoding hits.
    rci.pickNames = state == dsPicking ? &pickNames_ : nullptr;
    // Frustum planes for culling are built only for normal rendering, not for picks.
    if (state == dsRendering) {
        ExtractFrustumPlanes(modelView_, projection_, rci.frustumPlanes);
        rci.frustumReady = true;
    }
    sortScratch_.clear();
    scene->Objects()->Render(rci);
    // Picking passes keep the count from the last drawn frame.
    lastCulledCount_ = state == dsRendering ? rci.culledCount : lastCulledCount_;
}

void TGLSceneBuffer::RenderFrame() {
    // A nested call or a missing context makes the frame a no-op; an Activate failure resets the
    // flag before rethrowing.
    if (rendering_ || !context_) return;
    rendering_ = true;
    try {
        context_->Activate();
    } catch (...) {
        rendering_ = false;
        throw;
    }
    try {
        // For example, a pixel ratio of 1.5 gives 144 DPI.
        renderDPI_ = int(std::lround(96.0 * pixelRatio_));
        glViewport(0, 0, vpWidth_, vpHeight_);
        SetupRenderState();
        glClearColor(backgroundColor_.Red, backgroundColor_.Green, backgroundColor_.Blue, backgroundAlpha_);
        GLbitfield mask = GL_DEPTH_BUFFER_BIT;
        if (!(ContextOptions & roNoColorBufferClear)) mask |= GL_COLOR_BUFFER_BIT;
        if (ContextOptions & roStencilBuffer) mask |= GL_STENCIL_BUFFER_BIT;
        glClear(mask);
        PrepareMatrices(0, 0, vpWidth_, vpHeight_, renderDPI_, nullptr);
        if (OnBeforeFrame) OnBeforeFrame();
        // Reapplied after OnBeforeFrame, so FogEnable overrides any GL_FOG change made by the
        // hook.
        if (FogEnable) glEnable(GL_FOG); else glDisable(GL_FOG);
        RenderScene(dsRendering);
        if (ContextOptions & roDoubleBuffer) context_->SwapBuffers();
        ++frameCount_;
    } catch (...) {
        context_->Deactivate();
        rendering_ = false;
        throw;
    }
    context_->Deactivate();
    rendering_ = false;
}

std::unique_ptr<TGLPickList> TGLSceneBuffer::PickInRect(const QRect &rect, int countGuess) {
    auto list = std::make_unique<TGLPickList>(psMinDepth);
    if (!camera_ || !context_ || rendering_) return list;
    context_->Activate();
    rendering_ = true;
    const TMatrix4f savedProjection = projection_;
    std::vector<GLuint> selection;
    // Shared by the normal and error paths; it restores the colour mask, the flag and projection_,
    // frees the selection memory and deactivates the context.
    auto cleanup = [&]() {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        rendering_ = false;
        projection_ = savedProjection;
        std::vector<GLuint>().swap(selection);
        context_->Deactivate();
    };
    try {
        renderDPI_ = int(std::lround(96.0 * pixelRatio_));
        // The same state as a frame (face culling decides what a pick can hit), whatever was
        // drawn last.
        SetupRenderState();
        PrepareMatrices(0, 0, vpWidth_, vpHeight_, renderDPI_, &rect);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        // n doubles before each pass, so countGuess 64 first gives 128 records of 4 words (512
        // words); the loop retries while glRenderMode reports overflow (negative) until n reaches
        // 2^22.
        long n = std::max(countGuess, 8);
        GLint hits = 0;
        do {
            n *= 2;
            selection.assign(size_t(n) * 4, 0);
            glSelectBuffer(GLsizei(n * 4), selection.data());
            glRenderMode(GL_SELECT);
            glInitNames();
            glPushName(0);
            pickNames_.clear();
            RenderScene(dsPicking);
            glFlush();
            hits = glRenderMode(GL_RENDER);
        } while (hits < 0 && n < (1L << 22));

        // Hit records: name count c, minimum depth, maximum depth, c names.
        const size_t size = selection.size();
        size_t at = 0;
        // Depths are unsigned 32-bit values; shifting right by 1 and scaling by 1/(2^31-1) maps
        // them to 0..1, so 0xFFFFFFFF becomes 2147483647 and then 1.0.
        const float scale = 1.0f / 2147483647.0f;
        for (GLint h = 0; h < hits && at + 3 <= size; ++h) {
            const GLuint count = selection[at];
            // A record whose names run past the buffer ends decoding.
            if (at + 3 + count > size) break;
            TPickRecord record;
            record.ZMin = float(selection[at + 1] >> 1) * scale;
            record.ZMax = float(selection[at + 2] >> 1) * scale;
            // The first name is the node index into pickNames_ (1-based); any further names become
            // SubObjects.
            const GLuint name = count > 0 ? selection[at + 3] : 0;
            for (GLuint k = 1; k < count; ++k) record.SubObjects.push_back(int(selection[at + 3 + k]));
            at += 3 + count;
            if (name == 0 || name > pickNames_.size()) continue; // drawn outside any node
            record.AObject = pickNames_[name - 1];
            list->Add(std::move(record));
        }
        list->Sort();
    } catch (...) {
        cleanup();
        throw;
    }
    cleanup();
    return list;
}

TGLBaseSceneObject *TGLSceneBuffer::PickAt(int x, int y) {
    // Picks a 3 x 3 rectangle around the point and returns the hit with the smallest minimum
    // depth, or nullptr when nothing was hit.
    const std::unique_ptr<TGLPickList> list = PickInRect(QRect(QPoint(x - 1, y - 1), QPoint(x + 1, y + 1)), 64);
    return list->Count() > 0 ? list->Hit(0) : nullptr;
}
